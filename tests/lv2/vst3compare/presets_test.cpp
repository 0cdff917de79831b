// A factory preset applies what the VST3 program applies: the same values, the same sound bit for
// bit, whether it comes through state restore before the ports are connected (as lv2file and
// jalv start) or while the instance runs, over values of the host's own.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "tests/lv2/classes.h"
#include "tests/lv2/host.h"
#include "tests/lv2/vst3compare/reference.h"

namespace nuvrel::lv2test {
namespace {

constexpr const char* fragments[] = {"#preset-default", "#preset-1", "#preset-2"};
constexpr size_t frames = 16384;
constexpr size_t switchAt = 8192;  // a block start of the VST3 render

const std::vector<Point> ownValues = {
    {0, "frequency", 5000}, {0, "order", 9}, {0, "low_distortion", 50}, {0, "high_distortion", 75}};

std::string presetURI(const Edition& e, int program) { return std::string(e.uri) + fragments[program]; }

using Case = std::tuple<Edition, int>;

class PresetsMatchPrograms : public testing::TestWithParam<Case> {};

TEST_P(PresetsMatchPrograms, ValuesAreTheProgramsAsPortsShowThem) {
  const auto& [e, program] = GetParam();
  Host lv2(e.uri);
  lv2.ApplyPreset(presetURI(e, program).c_str());
  EXPECT_EQ(lv2.NonFloatValues(), 0);

  auto created = vst3Module().CreateInstance(e.className);
  ASSERT_TRUE(created.has_value());
  rh::Instance vst3 = std::move(*created);
  ASSERT_FALSE(vst3.Start(48000, 512));
  vst3.controller->setParamNormalized(programParameter, program / 2.0);
  for (const char* symbol : controlSymbols) {
    const sv::ParamID id = parameterOf(symbol);
    const double plain = vst3.controller->normalizedParamToPlain(id, vst3.controller->getParamNormalized(id));
    EXPECT_EQ(lv2.Control(symbol), float(plain)) << symbol;
  }
  vst3.Stop();
  vst3.Terminate();
}

// Before the ports are connected and the instance activated, as the host's first state.
TEST_P(PresetsMatchPrograms, OnAFreshInstanceSoundsAsTheProgram) {
  const auto& [e, program] = GetParam();
  const Signal in = TestSignal(frames, 48000);
  Host lv2(e.uri);
  lv2.ApplyPreset(presetURI(e, program).c_str());
  lv2.Activate();
  const Signal out = lv2.Render(in);
  const ProgramSwitch chosen[] = {{0, program}};
  const Signal want = RenderVST3(e, in, {}, 48000, chosen);
  EXPECT_TRUE(SameBits(out, want));
}

// While running, over values the host set. The VST3 program's slot still holds the factory's
// values only while the instance never left it, so the VST3 render leaves another program first.
TEST_P(PresetsMatchPrograms, OverTheHostsValuesSoundsAsTheProgram) {
  const auto& [e, program] = GetParam();
  const int before = program == 0 ? 1 : 0;
  const Signal in = TestSignal(frames, 48000);
  Host lv2(e.uri);
  lv2.ApplyPreset(presetURI(e, before).c_str());
  lv2.Activate();
  Signal out{std::vector<float>(frames), std::vector<float>(frames)};
  for (const Point& p : ownValues) lv2.Control(p.symbol) = p.value;
  lv2.Run(in, out, 0, switchAt, false);
  lv2.ApplyPreset(presetURI(e, program).c_str());
  lv2.Run(in, out, switchAt, frames - switchAt, false);

  const ProgramSwitch chosen[] = {{0, before}, {switchAt, program}};
  const Signal want = RenderVST3(e, in, ownValues, 48000, chosen);
  EXPECT_TRUE(SameBits(out, want));
  // Not the sound the host's values alone make.
  EXPECT_FALSE(SameBits(out, RenderVST3(e, in, ownValues, 48000)));
}

std::string caseName(const testing::TestParamInfo<Case>& info) {
  const auto& [e, program] = info.param;
  return std::string(e.label) + "_Program" + std::to_string(program);
}

INSTANTIATE_TEST_SUITE_P(Classes, PresetsMatchPrograms,
                         testing::Combine(testing::Values(editions[0], editions[1]), testing::Range(0, 3)), caseName);

}  // namespace
}  // namespace nuvrel::lv2test
