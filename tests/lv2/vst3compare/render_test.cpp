// Every class of the LV2 build sounds bit for bit like the VST3 build given Normalize(P) for each
// plain value P: held from the start or automated at samples where the LV2 host cuts its runs,
// with runs of any length (a frame each, as lv2apply runs, or longer than any block set up), with
// or without the host's features, in place or into separate buffers.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "tests/lv2/host.h"
#include "tests/lv2/vst3compare/reference.h"

namespace nuvrel::lv2test {
namespace {

constexpr float notANumber = NAN;

struct settings {
  const char* label;
  double rate;
  std::vector<Point> points;  // by frame
};

const settings settingsTable[] = {
    {"Defaults", 48000, {}},
    {"ValuesHeld", 48000,
     {{0, "frequency", 440}, {0, "order", 5}, {0, "low_distortion", 35}, {0, "high_distortion", 70}}},
    // Jumps the glide takes in steps, an order change that restarts the cuts, a drive to nothing,
    // the frequency's ends and a fractional order.
    {"Automation", 48000,
     {{0, "frequency", 200},
      {0, "order", 4},
      {3001, "frequency", 5000},
      {3001, "low_distortion", 80},
      {7777, "order", 11},
      {12000, "frequency", 20},
      {15000, "high_distortion", 0},
      {15001, "frequency", 20000},
      {20001, "order", 2.5f}}},
    // A value equal to what the control holds (Feldspan keeps it untouched), one that is no number,
    // and the value it had written again after another.
    {"SameValuesAndNoNumbers", 44100,
     {{0, "frequency", 20},
      {0, "order", 2},
      {500, "frequency", notANumber},
      {900, "frequency", 20},
      {1200, "low_distortion", 0},
      {5000, "frequency", 700},
      {9000, "frequency", notANumber},
      {9500, "frequency", 20},
      {16000, "order", 2}}},
};

struct runs {
  const char* label;
  std::vector<uint32_t> pattern;
  Features features;
};

const runs runsTable[] = {
    {"OneRunPerSegment", {}, {}},
    {"FramePerRunNoFeatures", {1}, {.map = false}},
    {"UnevenRuns", {1, 7, 64, 0, 333, 1024, 2}, {}},
    {"BlocksOf37AsLv2file", {37}, {.map = true, .unmapWithoutData = true, .maxBlockLength = 37, .boundedBlockLength = true}},
    // A host that runs longer than the maximum it told: the runs are cut into pieces of it.
    {"RunsPastTheMaximum", {5000}, {.maxBlockLength = 64}},
};

constexpr size_t frames = 24000;

// The VST3 render of each edition's settings, made once.
const Signal& reference(const Edition& e, const settings& s) {
  static std::map<std::pair<const Edition*, const settings*>, Signal> made;
  auto [it, fresh] = made.try_emplace({&e, &s});
  if (fresh) it->second = RenderVST3(e, TestSignal(frames, s.rate), s.points, s.rate);
  return it->second;
}

using Case = std::tuple<Edition, int, int, bool>;  // edition, settings, runs, in place

class LV2MatchesVST3 : public testing::TestWithParam<Case> {};

TEST_P(LV2MatchesVST3, BitForBit) {
  const auto& [e, si, ri, inPlace] = GetParam();
  const settings& s = settingsTable[si];
  const runs& r = runsTable[ri];
  Host lv2(e.uri, s.rate, r.features);
  lv2.Activate();
  const Signal out = lv2.Render(TestSignal(frames, s.rate), s.points, r.pattern, inPlace);
  const Signal& want = reference(e, s);
  EXPECT_TRUE(SameBits(out, want));
}

std::string caseName(const testing::TestParamInfo<Case>& info) {
  const auto& [e, si, ri, inPlace] = info.param;
  return std::string(e.label) + "_" + settingsTable[si].label + "_" + runsTable[ri].label +
         (inPlace ? "_InPlace" : "_Separate");
}

INSTANTIATE_TEST_SUITE_P(Classes, LV2MatchesVST3,
                         testing::Combine(testing::ValuesIn(editions), testing::Range(0, int(std::size(settingsTable))),
                                          testing::Range(0, int(std::size(runsTable))), testing::Bool()),
                         caseName);

// The render really depends on what the ports say: a table that compared silence with silence
// would prove nothing.
TEST(LV2MatchesVST3Guard, SettingsChangeTheSound) {
  for (const Edition& e : editions) {
    SCOPED_TRACE(e.label);
    for (size_t si = 1; si < std::size(settingsTable); ++si) {
      if (settingsTable[si].rate != settingsTable[0].rate) continue;
      EXPECT_FALSE(SameBits(reference(e, settingsTable[0]), reference(e, settingsTable[si]))) << settingsTable[si].label;
    }
  }
}

}  // namespace
}  // namespace nuvrel::lv2test
