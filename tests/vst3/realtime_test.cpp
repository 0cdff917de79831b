// The process call on the audio thread allocates nothing in ordinary blocks.
#include "tests/support/alloc_counter.h"
#include "tests/support/realtime_counter.h"
#include "tests/vst3/blocks.h"
#include "tests/vst3/host_fixture.h"
#include "tests/vst3/product_fixture.h"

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

// More points than the change store holds, and queues of parameters the instance does not have:
// the store is shared out in place.
TEST_F(RealtimeTest, OverflowingAutomationAllocatesNothing) {
  auto echo = module->CreateInstance("Echo");
  ASSERT_TRUE(echo.has_value());
  ASSERT_FALSE(echo->Start(48000, 256));
  rh::ProcessBuffers dense(256), unknown(256);
  for (sv::ParamID id : {0u, 1u}) {
    for (sb::int32 k = 0; k < 600; ++k) dense.InputChanges().Add(id, k % 256, 0.001 * k);
  }
  for (sb::int32 q = 0; q < 1000; ++q) unknown.InputChanges().AddQueue(sv::ParamID(100 + q)).Add(0, 0.5);
  unknown.InputChanges().Add(1, 10, 0.25);
  for (auto* b : {&dense, &unknown}) ASSERT_EQ(echo->Process(*b), sb::kResultOk);

  testsupport::AllocationGuard guard;
  for (int i = 0; i < 50; ++i) {
    echo->Process(dense);
    echo->Process(unknown);
  }
  guard.Stop();
  EXPECT_EQ(guard.Allocations(), 0u);
  EXPECT_EQ(echo->controller->getParamNormalized(1), 0.25);
}

// The product through its own C++ runtime: counted where every module's heap and lock calls end.
class ProductRealtimeTest : public ProductTest {};

TEST_F(ProductRealtimeTest, ProcessTakesNoLockAndNoHeapMemory) {
  if (!testsupport::RealtimeCountersAvailable()) GTEST_SKIP() << "the sanitizer runtime stands in for these calls";
  for (const Edition& e : editions) {
    SCOPED_TRACE(e.name);
    rh::Instance i = started(e, 256);
    auto list = blocks();
    // Program switches at a sample and frequency jumps too, where the edition has programs.
    if (e.programs) {
      list[1]->InputChanges().Add(programID, 30, 0.5);
      list[3]->InputChanges().Add(programID, 0, 0.0);
    }
    for (auto& b : list) ASSERT_EQ(i.Process(*b), sb::kResultOk);
    for (auto& b : list) b->OutputEvents().Clear();

    testsupport::RealtimeGuard guard;
    for (int k = 0; k < 400; ++k) {
      auto& b = *list[size_t(k) % list.size()];
      b.OutputEvents().Clear();
      i.Process(b);
    }
    guard.Stop();
    EXPECT_EQ(guard.HeapCalls(), 0u);
    EXPECT_EQ(guard.Locks(), 0u);
  }
}

}  // namespace
}  // namespace nuvrel::hosttest
