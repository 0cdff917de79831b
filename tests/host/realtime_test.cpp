// The process call on the audio thread allocates nothing in ordinary blocks.
#include "tests/host/host_fixture.h"
#include "tests/host/blocks.h"
#include "tests/support/alloc_counter.h"

namespace nuvrel::hosttest {
namespace {

class RealtimeTest : public BundleTest<testBundle> {};

TEST_F(RealtimeTest, ProcessAllocatesNothing) {
  auto echo = module->CreateInstance("Echo");
  ASSERT_TRUE(echo.has_value());
  ASSERT_FALSE(echo->Start(48000, 256));
  auto list = blocks();
  // Warm-up: the first blocks with events may grow the block's event list once.
  for (auto& b : list) ASSERT_EQ(echo->Process(*b), sb::kResultOk);
  for (auto& b : list) b->OutputEvents().Clear();

  testsupport::AllocationGuard guard;
  for (int i = 0; i < 400; ++i) {
    auto& b = *list[size_t(i) % list.size()];
    b.OutputEvents().Clear();  // keeps the room the warm-up gave it
    echo->Process(b);
  }
  guard.Stop();
  EXPECT_EQ(guard.Allocations(), 0u);
}

}  // namespace
}  // namespace nuvrel::hosttest
