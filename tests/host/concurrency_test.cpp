// The audio thread's process call beside a main thread that writes parameters, activates
// buses and creates and releases instances: run under ThreadSanitizer.
#include <atomic>
#include <functional>
#include <thread>

#include "tests/host/blocks.h"
#include "tests/host/host_fixture.h"

namespace nuvrel::hosttest {
namespace {

class ConcurrencyTest : public BundleTest<testBundle> {
 protected:
  // An Echo instance processing blocks on an audio thread of its own while mainThread runs.
  static void beside(const std::function<void(rh::Instance&)>& mainThread) {
    auto echo = module->CreateInstance("Echo");
    ASSERT_TRUE(echo.has_value());
    ASSERT_FALSE(echo->Start(48000, 256));
    auto list = blocks();
    std::atomic<bool> stop{false};
    std::thread audio([&] {
      for (int i = 0; !stop.load(); ++i) echo->Process(*list[size_t(i) % list.size()]);
    });
    mainThread(*echo);
    stop.store(true);
    audio.join();
  }
};

TEST_F(ConcurrencyTest, ProcessRunsBesideTheMainThread) {
  beside([](rh::Instance& echo) {
    for (int i = 0; i < 200; ++i) {
      echo.controller->setParamNormalized(0, (i % 10) / 10.0);
      echo.controller->getParamNormalized(1);
      echo.component->activateBus(sv::kAudio, sv::kInput, 0, i % 2 == 0);
      auto other = module->CreateInstance("Capable");
      ASSERT_TRUE(other.has_value());
    }
  });
}

// A host that deactivates and reactivates without stopping processing first: the main thread
// must keep its hands off the context the audio thread is filling.
TEST_F(ConcurrencyTest, DeactivationWhileProcessingLeavesTheContextAlone) {
  beside([](rh::Instance& echo) {
    for (int i = 0; i < 200; ++i) {
      echo.component->setActive(false);
      echo.component->setActive(true);
    }
  });
}

}  // namespace
}  // namespace nuvrel::hosttest
