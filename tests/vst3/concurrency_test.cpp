// The audio thread's process call beside a main thread that writes parameters, activates
// buses and creates and releases instances: run under ThreadSanitizer.
#include <atomic>
#include <functional>
#include <thread>

#include "tests/vst3/blocks.h"
#include "tests/vst3/host_fixture.h"
#include "tests/vst3/product_fixture.h"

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

// The same host with the product: its reset of the cuts waits for the audio thread.
class ProductConcurrencyTest : public ProductTest {};

TEST_F(ProductConcurrencyTest, ResetWhileProcessingRestartsOnTheAudioThread) {
  for (const Edition& e : editions) {
    SCOPED_TRACE(e.name);
    rh::Instance i = started(e, 256);
    rh::ProcessBuffers b(256);
    fillSine(b, 0.5, 220, 48000);
    std::atomic<bool> stop{false};
    std::atomic<bool> finite{true};
    std::thread audio([&] {
      while (!stop.load()) {
        if (i.Process(b) != sb::kResultOk || !finiteOutputs(b)) finite.store(false);
      }
    });
    for (int k = 0; k < 100; ++k) {
      i.component->setActive(false);
      i.component->setActive(true);
      i.controller->setParamNormalized(0, (k % 10) / 10.0);
    }
    stop.store(true);
    audio.join();
    EXPECT_TRUE(finite.load());
  }
}

}  // namespace
}  // namespace nuvrel::hosttest
