// Hosts reset a plug-in by deactivating and activating it again (between offline renders, on a
// transport relocation) and expect the same input to give the same output afterwards: whatever
// played before must not sound through the reset.
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "tests/vst3/product_fixture.h"

namespace nuvrel::hosttest {
namespace {

constexpr sb::int32 blockSize = 512;

class ResetTest : public ProductTest {
 protected:
  struct Setting {
    sv::ParamID id;
    const char* text;  // a plain value, as a host's text entry gives it
  };

  // Each control set through the controller, as a user's edits reach the plug-in; Feldspan
  // counts them as touched, so its crossover sits where the values say.
  static void set(rh::Instance& i, const std::vector<Setting>& settings) {
    for (const Setting& s : settings) {
      auto v = i.ParamValue(s.id, s.text);
      ASSERT_TRUE(v) << s.text;
      i.controller->setParamNormalized(s.id, *v);
    }
  }

  // setActive (false) and (true) around an optional new processing setup, processing switched
  // off and on around them as hosts do.
  static void reset(rh::Instance& i, double rate = 0) {
    ASSERT_EQ(i.processor->setProcessing(false), sb::kResultOk);
    ASSERT_EQ(i.component->setActive(false), sb::kResultOk);
    if (rate > 0) {
      sv::ProcessSetup setup{sv::kRealtime, sv::kSample32, blockSize, rate};
      ASSERT_EQ(i.processor->setupProcessing(setup), sb::kResultOk);
    }
    ASSERT_EQ(i.component->setActive(true), sb::kResultOk);
    ASSERT_EQ(i.processor->setProcessing(true), sb::kResultOk);
  }

  // Noise over a bass and a treble tone, loud enough to fill every cut, the same for a seed;
  // changes (parameter, offset in the whole signal, normalized value) go with the blocks.
  struct Change {
    sv::ParamID id;
    size_t at;
    double value;
  };
  static std::vector<float> play(rh::Instance& i, size_t blocks, uint32_t seed, const std::vector<Change>& changes = {},
                                 float level = 0.8f) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> d(-0.3f, 0.3f);
    rh::ProcessBuffers b(blockSize);
    std::vector<float> out;
    for (size_t k = 0; k < blocks; ++k) {
      for (size_t ch = 0; ch < 2; ++ch) {
        auto& in = b.InputChannel(ch);
        for (size_t s = 0; s < in.size(); ++s) {
          const double t = double(k * blockSize + s) / 48000;
          const double tones = 0.5 * std::sin(2 * std::numbers::pi * 70 * t + double(ch)) +
                               0.2 * std::sin(2 * std::numbers::pi * 5300 * t);
          in[s] = level * float(tones + d(gen));
        }
      }
      b.InputChanges().Clear();
      for (const Change& c : changes) {
        if (c.at / blockSize == k) b.InputChanges().Add(c.id, sb::int32(c.at % blockSize), c.value);
      }
      EXPECT_EQ(i.Process(b), sb::kResultOk);
      const auto block = outputs(b);
      out.insert(out.end(), block.begin(), block.end());
    }
    return out;
  }

  static size_t ringing(const std::vector<float>& out) {
    size_t n = 0;
    for (float x : out) n += x != 0;
    return n;
  }
};

// Process, reset, process the same input: the second pass sounds bit for bit as a fresh instance
// does, whatever the first pass left in the cuts, a glide under way included.
TEST_F(ResetTest, TheSameInputAfterAResetSoundsAsOnAFreshInstance) {
  const struct {
    const char* name;
    std::vector<Setting> settings;  // of both instances before they start
    std::vector<Change> before;     // what the reused instance plays through before its reset
    double rate;                    // a new processing setup with the reset, or none
  } cases[] = {
      {"800 Hz, order 4", {{0, "800"}, {1, "4"}, {2, "60"}, {3, "30"}}, {}, 0},
      {"odd order, clean bands", {{0, "2500"}, {1, "7"}, {2, "0"}, {3, "0"}}, {}, 0},
      {"order 16 in the deep bass", {{0, "30"}, {1, "16"}, {2, "40"}, {3, "80"}}, {}, 0},
      // 20 kHz to 30 Hz glides for more than a second: the reset comes in the middle of it.
      {"a glide under way", {{0, "30"}, {1, "16"}, {2, "0"}, {3, "0"}}, {{0, 0, 1.0}, {0, 3000, -1}}, 0},
      {"a new sample rate", {{0, "800"}, {1, "4"}, {2, "60"}, {3, "30"}}, {}, 96000},
  };
  for (const Edition& e : editions) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(e.name) + ": " + c.name);
      rh::Instance fresh = prepared(e, blockSize, c.rate > 0 ? c.rate : 48000);
      set(fresh, c.settings);
      run(fresh);
      const std::vector<float> want = play(fresh, 12, 7);

      rh::Instance reused = prepared(e, blockSize);
      set(reused, c.settings);
      // A glide's changes start at 20 kHz and come back to the setting's frequency.
      std::vector<Change> before = c.before;
      for (Change& ch : before) {
        if (ch.value < 0) ch.value = reused.controller->getParamNormalized(ch.id);
      }
      run(reused);
      play(reused, 8, 3, before);
      reset(reused, c.rate);
      EXPECT_EQ(play(reused, 12, 7), want);
    }
  }
}

// Silence after a reset is silence: no ring of what played before.
TEST_F(ResetTest, SilenceAfterAResetIsSilence) {
  for (const Edition& e : editions) {
    for (const char* order : {"4", "16"}) {
      SCOPED_TRACE(std::string(e.name) + ", order " + order);
      rh::Instance i = prepared(e, blockSize);
      set(i, {{0, "800"}, {1, order}, {2, "60"}, {3, "30"}});
      run(i);
      EXPECT_GT(ringing(play(i, 8, 11)), 0u);
      reset(i);
      EXPECT_EQ(ringing(play(i, 8, 11, {}, 0)), 0u);
    }
  }
}

}  // namespace
}  // namespace nuvrel::hosttest
