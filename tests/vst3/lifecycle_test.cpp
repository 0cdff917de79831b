// The product under the calls a host's conformance run makes: bus scan and arrangements,
// suspend and resume, terminate and initialize again, blocks of every size, absent buffers,
// processing on another thread, dense sample-accurate changes and extreme settings.
#include <cmath>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <thread>

#include "tests/vst3/product_fixture.h"

namespace nuvrel::hosttest {
namespace {

class LifecycleTest : public ProductTest {
 protected:
  // A sine that continues from block to block.
  struct signal {
    sb::int64 at = 0;
    void next(rh::ProcessBuffers& b) {
      fillSine(b, 0.7, 330, 48000, at);
      at += b.NumSamples();
    }
  };

  static std::vector<float> render(rh::Instance& i, rh::ProcessBuffers& b, signal& s) {
    s.next(b);
    EXPECT_EQ(i.Process(b), sb::kResultOk);
    EXPECT_TRUE(finiteOutputs(b));
    return outputs(b);
  }

  static bool silent(const std::vector<float>& out) {
    for (float x : out) {
      if (x != 0) return false;
    }
    return true;
  }
};

TEST_F(LifecycleTest, BusScan) {
  for (const Edition& e : editions) {
    SCOPED_TRACE(e.name);
    rh::Instance i = create(e);
    auto* c = i.component.Get();
    ASSERT_EQ(c->initialize(nullptr), sb::kResultOk);
    EXPECT_EQ(c->getBusCount(sv::kAudio, sv::kInput), 1);
    EXPECT_EQ(c->getBusCount(sv::kAudio, sv::kOutput), 1);
    EXPECT_EQ(c->getBusCount(sv::kEvent, sv::kInput), 0);
    EXPECT_EQ(c->getBusCount(sv::kEvent, sv::kOutput), 0);
    EXPECT_EQ(c->getBusCount(2, sv::kInput), 0);
    const struct {
      sv::BusDirection direction;
      const char* name;
    } buses[] = {{sv::kInput, "Stereo In"}, {sv::kOutput, "Stereo Out"}};
    for (const auto& b : buses) {
      sv::BusInfo info{};
      ASSERT_EQ(c->getBusInfo(sv::kAudio, b.direction, 0, info), sb::kResultOk);
      EXPECT_EQ(info.mediaType, sv::kAudio);
      EXPECT_EQ(info.direction, b.direction);
      EXPECT_EQ(info.channelCount, 2);
      EXPECT_EQ(rh::FromString128(info.name), b.name);
      EXPECT_EQ(info.busType, sv::kMain);
      EXPECT_EQ(info.flags, sv::BusInfo::kDefaultActive);
      EXPECT_EQ(c->getBusInfo(sv::kAudio, b.direction, 1, info), sb::kResultFalse);
      EXPECT_EQ(c->getBusInfo(sv::kEvent, b.direction, 0, info), sb::kResultFalse);
      sv::SpeakerArrangement arr = 0;
      ASSERT_EQ(i.processor->getBusArrangement(b.direction, 0, arr), sb::kResultOk);
      EXPECT_EQ(arr, sv::SpeakerArr::kStereo);
      EXPECT_EQ(i.processor->getBusArrangement(b.direction, 1, arr), sb::kResultFalse);
      EXPECT_EQ(c->activateBus(sv::kAudio, b.direction, 0, true), sb::kResultOk);
    }

    const sv::SpeakerArrangement layouts[] = {sv::SpeakerArr::kMono, sv::SpeakerArr::kStereo,
                                              sv::SpeakerArr::k51};
    for (sv::SpeakerArrangement in : layouts) {
      for (sv::SpeakerArrangement out : layouts) {
        const bool stereo = in == sv::SpeakerArr::kStereo && out == sv::SpeakerArr::kStereo;
        EXPECT_EQ(i.processor->setBusArrangements(&in, 1, &out, 1), stereo ? sb::kResultOk : sb::kResultFalse)
            << std::hex << in << " " << out;
      }
    }
    sv::SpeakerArrangement stereo = sv::SpeakerArr::kStereo;
    EXPECT_EQ(i.processor->setBusArrangements(nullptr, 0, &stereo, 1), sb::kResultFalse);
    sv::SpeakerArrangement arr = 0;
    ASSERT_EQ(i.processor->getBusArrangement(sv::kInput, 0, arr), sb::kResultOk);
    EXPECT_EQ(arr, sv::SpeakerArr::kStereo) << "refused layouts change nothing";

    EXPECT_EQ(i.processor->canProcessSampleSize(sv::kSample32), sb::kResultOk);
    EXPECT_EQ(i.processor->canProcessSampleSize(sv::kSample64), sb::kResultFalse);
    EXPECT_EQ(i.processor->getLatencySamples(), 0u);
    EXPECT_EQ(i.processor->getTailSamples(), 0u);
    EXPECT_EQ(c->setIoMode(sv::kOffline), sb::kResultOk);
  }
}

// The effect's sound reads nothing of the transport, so it asks hosts for none of it.
TEST_F(LifecycleTest, NeedsNoProcessContext) {
  for (const Edition& e : editions) {
    SCOPED_TRACE(e.name);
    rh::Instance i = create(e);
    ASSERT_EQ(i.component->initialize(nullptr), sb::kResultOk);
    auto needs = i.component.Query<sv::IProcessContextRequirements>();
    ASSERT_TRUE(needs);
    EXPECT_EQ(needs->getProcessContextRequirements(), 0u);
  }
}

TEST_F(LifecycleTest, SuspendAndResume) {
  for (const Edition& e : editions) {
    SCOPED_TRACE(e.name);
    rh::Instance i = started(e, 512);
    signal s;
    rh::ProcessBuffers b(512);
    for (int cycle = 0; cycle < 4; ++cycle) {
      for (int k = 0; k < 3; ++k) EXPECT_FALSE(silent(render(i, b, s))) << cycle;
      ASSERT_EQ(i.processor->setProcessing(false), sb::kResultOk);
      // While stopped a block leaves the host's buffers alone.
      b.FillOutputs(7.0f);
      ASSERT_EQ(i.Process(b), sb::kResultOk);
      EXPECT_EQ(b.OutputChannel(1)[511], 7.0f);
      ASSERT_EQ(i.component->setActive(false), sb::kResultOk);
      sv::ProcessSetup setup{sv::kRealtime, sv::kSample32, 512, cycle % 2 ? 48000.0 : 96000.0};
      ASSERT_EQ(i.processor->setupProcessing(setup), sb::kResultOk);
      ASSERT_EQ(i.component->setActive(true), sb::kResultOk);
      ASSERT_EQ(i.processor->setProcessing(true), sb::kResultOk);
    }
    EXPECT_FALSE(i.Stop());
  }
}

TEST_F(LifecycleTest, TerminateAndInitializeAgain) {
  for (const Edition& e : editions) {
    SCOPED_TRACE(e.name);
    rh::Instance i = create(e);
    signal s;
    for (int cycle = 0; cycle < 3; ++cycle) {
      rh::Error err = i.Start(cycle == 1 ? 44100 : 48000, 256);
      ASSERT_FALSE(err) << err.Text();
      i.controller->setParamNormalized(2, 0.2 * cycle);
      rh::ProcessBuffers b(256);
      EXPECT_FALSE(silent(render(i, b, s))) << cycle;
      ASSERT_FALSE(i.Stop());
      ASSERT_FALSE(i.Terminate());
    }
  }
}

// However the host cuts the signal into blocks, the output is the same.
TEST_F(LifecycleTest, BlockSizesUpToTheMaximum) {
  const sb::int32 sizes[] = {1, 7, 64, 511, 4096};
  const sb::int32 reference[] = {4096, 583};
  auto run = [](rh::Instance& i, std::span<const sb::int32> cuts) {
    std::vector<float> left, right;
    signal s;
    for (sb::int32 n : cuts) {
      rh::ProcessBuffers b(n);
      render(i, b, s);
      left.insert(left.end(), b.OutputChannel(0).begin(), b.OutputChannel(0).end());
      right.insert(right.end(), b.OutputChannel(1).begin(), b.OutputChannel(1).end());
    }
    left.insert(left.end(), right.begin(), right.end());
    return left;
  };
  for (const Edition& e : editions) {
    SCOPED_TRACE(e.name);
    rh::Instance a = started(e, 4096), b = started(e, 4096);
    const auto got = run(a, sizes);
    const auto want = run(b, reference);
    ASSERT_EQ(got.size(), want.size());
    EXPECT_EQ(got, want);
    EXPECT_FALSE(silent(got));
  }
}

TEST_F(LifecycleTest, ZeroSamples) {
  for (const Edition& e : editions) {
    SCOPED_TRACE(e.name);
    rh::Instance i = started(e);
    rh::ProcessBuffers b(0);
    b.InputChanges().Add(2, 0, 0.42);
    ASSERT_EQ(i.Process(b), sb::kResultOk);
    EXPECT_NEAR(i.controller->getParamNormalized(2), 0.42, 1e-6) << "the change still lands";
  }
}

TEST_F(LifecycleTest, AbsentBuffers) {
  struct absent {
    const char* name;
    std::function<void(sv::ProcessData&)> strip;
  };
  const absent cases[] = {
      {"no buses",
       [](sv::ProcessData& d) {
         d.numInputs = d.numOutputs = 0;
         d.inputs = d.outputs = nullptr;
       }},
      {"counts without bus lists",
       [](sv::ProcessData& d) {
         d.inputs = nullptr;
         d.outputs = nullptr;
       }},
      {"no inputs", [](sv::ProcessData& d) { d.numInputs = 0; }},
      {"no outputs", [](sv::ProcessData& d) { d.numOutputs = 0; }},
      {"no channel lists",
       [](sv::ProcessData& d) {
         d.inputs[0].channelBuffers32 = nullptr;
         d.outputs[0].channelBuffers32 = nullptr;
       }},
      {"one absent input channel", [](sv::ProcessData& d) { d.inputs[0].channelBuffers32[1] = nullptr; }},
      {"one absent output channel", [](sv::ProcessData& d) { d.outputs[0].channelBuffers32[0] = nullptr; }},
      {"mono buses",
       [](sv::ProcessData& d) {
         d.inputs[0].numChannels = 1;
         d.outputs[0].numChannels = 1;
       }},
      {"no channels", [](sv::ProcessData& d) { d.inputs[0].numChannels = d.outputs[0].numChannels = 0; }},
  };
  for (const Edition& e : editions) {
    rh::Instance i = started(e, 128);
    double value = 0.1;
    for (const absent& a : cases) {
      SCOPED_TRACE(std::string(e.name) + ", " + a.name);
      rh::ProcessBuffers b(128);
      fillSine(b, 0.5, 440, 48000);
      value += 0.05;
      b.InputChanges().Add(3, 0, value).Add(3, 64, value + 0.01);
      sv::ProcessData& data = b.Data();
      a.strip(data);
      ASSERT_EQ(i.processor->process(data), sb::kResultOk);
      EXPECT_TRUE(finiteOutputs(b));
      EXPECT_NEAR(i.controller->getParamNormalized(3), value + 0.01, 1e-6);
    }
    // Whole buffers afterwards still give sound.
    rh::ProcessBuffers b(128);
    signal s;
    EXPECT_FALSE(silent(render(i, b, s)));
  }
}

TEST_F(LifecycleTest, ProcessOnAnotherThread) {
  for (const Edition& e : editions) {
    SCOPED_TRACE(e.name);
    rh::Instance there = started(e, 256), here = started(e, 256);
    // Sixteen blocks, each with a change to parameter 0 at a later offset.
    const auto play = [](rh::Instance& i) {
      std::vector<float> all;
      signal s;
      rh::ProcessBuffers b(256);
      for (int k = 0; k < 16; ++k) {
        b.InputChanges().Clear();
        b.InputChanges().Add(0, 17 * k, 0.05 * k);
        const auto out = render(i, b, s);
        all.insert(all.end(), out.begin(), out.end());
      }
      return all;
    };
    std::vector<float> got;
    std::thread audio([&] { got = play(there); });
    audio.join();
    EXPECT_EQ(got, play(here));
    EXPECT_EQ(values(there), values(here));
  }
}

TEST_F(LifecycleTest, DenseSampleAccurateChanges) {
  constexpr sb::int32 block = 512;
  for (const Edition& e : editions) {
    std::vector<sv::ParamID> ids = {0, 1, 2, 3};
    if (e.programs) ids.push_back(programID);
    for (sb::int32 step : {1, 50, 100}) {
      // One parameter at a time at every step, then all at once where the change store has room.
      std::vector<std::vector<sv::ParamID>> groups;
      for (sv::ParamID id : ids) groups.push_back({id});
      if (step > 1) groups.push_back(ids);
      for (const auto& group : groups) {
        SCOPED_TRACE(std::string(e.name) + ", every " + std::to_string(step) + " samples, " +
                     std::to_string(group.size()) + " parameters from " + std::to_string(group[0]));
        rh::Instance i = started(e, block);
        signal s;
        std::vector<double> last(8, -1);
        for (int blockIndex = 0; blockIndex < 3; ++blockIndex) {
          rh::ProcessBuffers b(block);
          for (sv::ParamID id : group) {
            for (sb::int32 at = 0, k = 0; at < block; at += step, ++k) {
              double v = std::fmod(0.37 + 0.13 * (k + blockIndex + id), 1.0);
              if (id == programID) v = double((k + blockIndex) % 3) / 2;
              b.InputChanges().Add(id, at, v);
              last[id] = v;
            }
          }
          render(i, b, s);
        }
        for (sv::ParamID id : group) {
          EXPECT_NEAR(i.controller->getParamNormalized(id), last[id], 1e-6) << "parameter " << id;
        }
      }
    }
  }
}

TEST_F(LifecycleTest, ExtremeSettingsStayFinite) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> noise(-1, 1);
  for (const Edition& e : editions) {
    for (double rate : {22050.0, 48000.0, 192000.0}) {
      for (double frequency : {0.0, 1.0}) {
        for (double order : {0.0, 0.5, 1.0}) {
          SCOPED_TRACE(std::string(e.name) + " at " + std::to_string(rate) + ", frequency " +
                       std::to_string(frequency) + ", order " + std::to_string(order));
          rh::Instance i = started(e, 2048, rate);
          for (sv::ParamID id : {2u, 3u}) i.controller->setParamNormalized(id, 1.0);
          i.controller->setParamNormalized(0, frequency);
          i.controller->setParamNormalized(1, order);
          rh::ProcessBuffers b(2048);
          bool finite = true;
          for (int k = 0; k < 4 && finite; ++k) {
            for (size_t ch = 0; ch < 2; ++ch) {
              for (float& x : b.InputChannel(ch)) x = k == 3 ? 1.0f : 4.0f * noise(rng);
            }
            ASSERT_EQ(i.Process(b), sb::kResultOk);
            finite = finiteOutputs(b);
          }
          EXPECT_TRUE(finite);
        }
      }
    }
  }
}

}  // namespace
}  // namespace nuvrel::hosttest
