// Program selections and state loads on the main thread while the audio thread processes
// blocks, some of which carry program changes of their own: run under ThreadSanitizer.
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "tests/vst3/product_fixture.h"

namespace nuvrel::hosttest {
namespace {

constexpr sb::int32 blockSize = 256;

class ProgramRaceTest : public ProductTest {};

TEST_F(ProgramRaceTest, SelectionsAndStateLoadsBesideProcessing) {
  const Edition& e = editions[0];
  // Two states that leave different programs and slot values behind.
  std::vector<std::vector<uint8_t>> states;
  for (double program : {0.5, 1.0}) {
    rh::Instance source = prepared(e, blockSize);
    source.controller->setParamNormalized(2, 0.9);
    source.controller->setParamNormalized(programID, program);
    source.controller->setParamNormalized(3, 0.7);
    auto s = source.GetState();
    ASSERT_TRUE(s.has_value()) << s.error().Text();
    states.push_back(*s);
  }

  rh::Instance inst = started(e, blockSize);
  ASSERT_TRUE(inst.controller);
  // Prepared before the audio thread starts: a plain block, one that switches program at a
  // sample, and one that moves a drive and the program at the same sample.
  std::vector<std::unique_ptr<rh::ProcessBuffers>> blocks;
  for (int k = 0; k < 3; ++k) {
    auto b = std::make_unique<rh::ProcessBuffers>(blockSize);
    fillSine(*b, 0.8, 220, 48000);
    if (k == 1) b->InputChanges().Add(programID, 100, 0.0);
    if (k == 2) b->InputChanges().Add(2, 30, 0.4).Add(programID, 30, 1.0);
    blocks.push_back(std::move(b));
  }

  std::atomic<bool> stop{false};
  std::atomic<int> processed{0};
  std::atomic<bool> finite{true};
  std::thread audio([&] {
    for (size_t i = 0; !stop.load(); ++i) {
      rh::ProcessBuffers& b = *blocks[i % blocks.size()];
      if (inst.Process(b) != sb::kResultOk || !finiteOutputs(b)) finite.store(false);
      processed.fetch_add(1);
    }
  });
  auto* c = inst.controller.Get();
  for (int k = 0; k < 300; ++k) {
    EXPECT_EQ(c->setParamNormalized(programID, double(k % 3) / 2), sb::kResultOk);
    if (k % 5 == 0) {
      EXPECT_FALSE(inst.SetState(states[size_t(k / 5) % states.size()]));
    }
    if (k % 7 == 0) {
      EXPECT_TRUE(inst.GetState().has_value());
    }
    c->setParamNormalized(3, double(k % 10) / 10);
    c->getParamNormalized(programID);
    // Let the audio thread take its turn between the main thread's steps.
    for (const int seen = processed.load(); processed.load() == seen && k % 4 == 0;) std::this_thread::yield();
  }
  stop.store(true);
  audio.join();
  EXPECT_TRUE(finite.load());
  EXPECT_GE(processed.load(), 75) << "the audio thread ran beside every fourth step";

  // Once the race is over, a selection made while running lands with the next plain block.
  for (double program : {0.0, 1.0, 0.5}) {
    ASSERT_EQ(c->setParamNormalized(programID, program), sb::kResultOk);
    ASSERT_EQ(inst.Process(*blocks[0]), sb::kResultOk);
    EXPECT_EQ(c->getParamNormalized(programID), program);
  }
}

}  // namespace
}  // namespace nuvrel::hosttest
