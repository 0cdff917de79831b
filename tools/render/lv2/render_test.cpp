// The render tools through the LV2 build: every class renders bit for bit as through the VST3
// build at the same plain values, held or automated from a file, whatever the block size and rate;
// presets by label are the VST3 programs; a session saved after a render reloads to the same
// sound; and what only a VST3 plug-in understands gets an error that says what LV2 offers.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "framework/text/text.h"
#include "tools/render/render.h"

namespace nuvrel::render {
namespace {

std::shared_ptr<Bundle> open(const char* path) {
  if (!std::filesystem::exists(path)) return nullptr;
  auto b = Bundle::Open(path);
  EXPECT_TRUE(b) << b.error().Text();
  return b ? *b : nullptr;
}

class LV2Render : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    lv2_ = open(NUVREL_LV2_BUNDLE);
    vst3_ = open(NUVREL_VST3_BUNDLE);
  }
  static void TearDownTestSuite() {
    lv2_.reset();
    vst3_.reset();
  }
  void SetUp() override {
    if (!lv2_ || !vst3_) GTEST_SKIP() << "the bundles are not built";
  }

  static std::unique_ptr<Plugin> make(const Bundle& b, const std::string& cls, const char* program,
                                      const std::vector<Setting>& settings) {
    auto p = b.Create(cls);
    EXPECT_TRUE(p) << p.error().Text();
    if (!p) return nullptr;
    if (program && *program) {
      auto err = (*p)->SelectProgram(program);
      EXPECT_FALSE(err) << err.Text();
    }
    for (const auto& s : settings) {
      auto err = (*p)->Set(s);
      EXPECT_FALSE(err) << err.Text();
    }
    return std::move(*p);
  }

  static Audio render(Plugin& p, const Audio& in, const RenderOptions& o) {
    auto out = p.Render(in, o);
    EXPECT_TRUE(out) << out.error().Text();
    return out ? *out : Audio{};
  }

  static inline std::shared_ptr<Bundle> lv2_, vst3_;
};

std::string automationFile(const std::string& name, const char* text) {
  const std::string path = testing::TempDir() + name;
  FILE* f = std::fopen(path.c_str(), "w");
  EXPECT_NE(f, nullptr);
  if (f) {
    std::fputs(text, f);
    std::fclose(f);
  }
  return path;
}

struct matchCase {
  const char* label;
  const char* cls;
  const char* program;  // a VST3 program, the LV2 preset of the same label
  std::vector<Setting> settings;
  const char* automation;  // an automation file's text, or none
  double rate;
  int32_t block;
};

const matchCase matchCases[] = {
    {"TarnwickDefaults", "Tarnwick", "", {}, nullptr, 48000, 512},
    {"TarnwickHeld", "Tarnwick", "", {{"Frequency", "800"}, {"Order", "5"}, {"Low Distortion", "35"}}, nullptr, 48000, 256},
    // Fractional orders round as the VST3 parameter does; changes land inside blocks of 37.
    {"TarnwickAutomated", "Tarnwick", "Preset 1", {{"Frequency", "220"}, {"Order", "4"}},
     "0.05 Frequency 5000\n0.05 Low Distortion 80\n0.1 Order 11.5\n0.2 Frequency 20\n0.25 High Distortion 0\n", 44100, 37},
    {"HostControlsPreset", "Tarnwick (Host Controls)", "Preset 2", {{"High Distortion", "90"}},
     "0.125 Frequency 1500\n0.3 Order 16\n", 48000, 1000},
    // The legacy edition's edited bits: a crossover set to the value it holds stays untouched, one
    // moved away and back is touched.
    {"FeldspanUntouched", "Feldspan", "", {{"Crossover Frequency", "20"}, {"High Distortion", "50"}},
     "0.1 Crossover Order 6\n", 48000, 512},
    {"FeldspanTouched", "Feldspan", "", {{"Crossover Frequency", "300"}, {"Low Distortion", "60"}},
     "0.1 Crossover Frequency 20\n0.2 Crossover Frequency 700\n0.3 High Distortion 40\n", 48000, 128},
};

void PrintTo(const matchCase& c, std::ostream* os) { *os << c.label; }

class LV2MatchesVST3 : public LV2Render, public testing::WithParamInterface<matchCase> {};

TEST_P(LV2MatchesVST3, BitForBit) {
  const matchCase& c = GetParam();
  const Audio in = DemoPhrase(c.rate, 0.4);
  RenderOptions o;
  o.rate = c.rate;
  o.blockSize = c.block;
  if (c.automation) {
    auto points = ReadAutomation(automationFile(std::string("lv2render_") + c.label + ".txt", c.automation));
    ASSERT_TRUE(points) << points.error().Text();
    o.automation = *points;
  }
  auto viaLV2 = make(*lv2_, c.cls, c.program, c.settings);
  auto viaVST3 = make(*vst3_, c.cls, c.program, c.settings);
  ASSERT_TRUE(viaLV2 && viaVST3);
  const Audio got = render(*viaLV2, in, o);
  const Audio want = render(*viaVST3, in, o);
  ASSERT_EQ(got.Frames(), in.Frames());
  EXPECT_EQ(FirstDifference(got, want), std::nullopt);
  EXPECT_NE(FirstDifference(got, in), std::nullopt);  // not a render that passes the input through
}

INSTANTIATE_TEST_SUITE_P(Classes, LV2MatchesVST3, testing::ValuesIn(matchCases),
                         [](const testing::TestParamInfo<matchCase>& i) { return std::string(i.param.label); });

// The same names in both formats, in the same order: a bundle's first class renders by default.
TEST_F(LV2Render, ClassesParametersAndPresets) {
  EXPECT_EQ(lv2_->Classes(), vst3_->Classes());
  EXPECT_EQ(lv2_->FormatName(), "LV2");
  auto text = lv2_->Describe();
  ASSERT_TRUE(text) << text.error().Text();
  EXPECT_NE(text->find("plug-in 0: \"Tarnwick\", URI https://quillfen.example/plugins/tarnwick, Distortion Plugin, maker "
                       "\"Quillfen\", minor version 0, micro version 0, 3 presets, UI "
                       "https://quillfen.example/plugins/tarnwick#ui (X11UI)\n"),
            std::string::npos)
      << *text;
  EXPECT_NE(text->find("plug-in 2: \"Feldspan\", URI https://quillfen.example/plugins/feldspan, Distortion Plugin"),
            std::string::npos)
      << *text;

  auto p = make(*lv2_, "Tarnwick", "", {});
  ASSERT_TRUE(p);
  EXPECT_EQ(DescribeClass(*p),
            "\"Tarnwick\" parameters:\n"
            "  4 \"Frequency\" (\"frequency\"): 20..20000 Hz, now 1000\n"
            "  5 \"Order\" (\"order\"): 2..16, now 2\n"
            "  6 \"Low Distortion\" (\"low_distortion\"): 0..100 %, now 10\n"
            "  7 \"High Distortion\" (\"high_distortion\"): 0..100 %, now 10\n"
            "  presets: \"Default\", \"Preset 1\", \"Preset 2\"\n");
  // A preset brings its values over the host's; labels match ignoring case.
  ASSERT_FALSE(p->Set("Frequency", "300"));
  EXPECT_NEAR(p->Value(4), std::log(15.0) / std::log(1000.0), 1e-12);
  ASSERT_FALSE(p->SelectProgram("preset 2"));
  EXPECT_EQ(p->ValueText(4), "1000");
  auto feldspan = make(*lv2_, "Feldspan", "", {});
  ASSERT_TRUE(feldspan);
  EXPECT_TRUE(feldspan->Programs().empty());
  EXPECT_NE(DescribeClass(*feldspan).find("  no factory presets\n"), std::string::npos);
}

// Saved after a render and loaded into a fresh instance, as a host reloads a session: the same
// sound as the VST3 build's own reload, Feldspan's touched crossover included.
TEST_F(LV2Render, ReloadedSessionSoundsAsVST3) {
  struct row {
    const char* cls;
    const char* program;
    std::vector<Setting> settings;
    const char* automation;
  };
  const row rows[] = {
      {"Tarnwick", "Preset 1", {{"Frequency", "250"}, {"Order", "6"}}, "0.1 Low Distortion 75\n"},
      {"Tarnwick (Host Controls)", "", {{"High Distortion", "75"}}, nullptr},
      {"Feldspan", "", {{"Crossover Frequency", "440"}, {"Low Distortion", "90"}}, "0.1 Crossover Frequency 20\n"},
  };
  const Audio first = DemoPhrase(48000, 0.2);
  const Audio second = DemoPhrase(48000, 0.3);
  RenderOptions o;
  o.blockSize = 256;
  for (const row& r : rows) {
    SCOPED_TRACE(r.cls);
    RenderOptions firstOptions = o;
    if (r.automation) {
      auto points = ParseAutomation(r.automation);
      ASSERT_TRUE(points);
      firstOptions.automation = *points;
    }
    std::vector<Audio> reloaded;
    for (const Bundle* b : {lv2_.get(), vst3_.get()}) {
      auto p = make(*b, r.cls, r.program, r.settings);
      ASSERT_TRUE(p);
      render(*p, first, firstOptions);
      auto err = StateRoundTrip(*b, *p);
      EXPECT_FALSE(err) << err.Text();
      auto saved = p->SaveState();
      ASSERT_TRUE(saved) << saved.error().Text();
      auto fresh = b->Create(r.cls);
      ASSERT_TRUE(fresh);
      ASSERT_FALSE((*fresh)->LoadState(*saved));
      reloaded.push_back(render(**fresh, second, o));
    }
    EXPECT_EQ(FirstDifference(reloaded[0], reloaded[1]), std::nullopt);
  }
  // The touch is in the state: untouched at the same values, Feldspan sounds otherwise.
  auto untouched = make(*lv2_, "Feldspan", "", {{"Low Distortion", "90"}});
  ASSERT_TRUE(untouched);
  auto touched = make(*lv2_, "Feldspan", "", {{"Crossover Frequency", "440"}, {"Low Distortion", "90"}});
  render(*touched, first, {.blockSize = 256, .automation = {{0.1, "Crossover Frequency", "20", 1}}});
  auto saved = touched->SaveState();
  ASSERT_TRUE(saved);
  auto reloaded = lv2_->Create("Feldspan");
  ASSERT_TRUE(reloaded);
  ASSERT_FALSE((*reloaded)->LoadState(*saved));
  EXPECT_NE(FirstDifference(render(**reloaded, second, o), render(*untouched, second, o)), std::nullopt);
}

TEST_F(LV2Render, ClearErrors) {
  auto p = make(*lv2_, "Tarnwick", "", {});
  ASSERT_TRUE(p);
  const std::string parameters = "(parameters: \"Frequency\", \"Order\", \"Low Distortion\", \"High Distortion\")";
  const std::pair<Setting, std::string> settings[] = {
      // A VST3 program parameter's value text.
      {{"Program", "Preset 1"},
       "render: no parameter \"Program\" in \"Tarnwick\" " + parameters +
           ": LV2 plug-ins have no program parameter; select the preset \"Preset 1\" with --program"},
      {{"Program", "2"}, "render: no parameter \"Program\" in \"Tarnwick\" " + parameters},
      // A VST3 value text.
      {{"Frequency", "2.5k"},
       "render: \"Frequency\" has no value \"2.5k\": LV2 ports take plain numbers (give one from 20 to 20000)"},
      {{"Frequency", "30000"}, "render: \"Frequency\" value 30000 is outside 20..20000"},
      {{"order", "1"}, "render: \"Order\" value 1 is outside 2..16"},
  };
  for (const auto& [setting, text] : settings) {
    SCOPED_TRACE(setting.parameter + "=" + setting.value);
    EXPECT_EQ(p->Set(setting).Text(), text);
  }
  EXPECT_EQ(p->SelectProgram("Preset 9").Text(),
            "render: \"Tarnwick\" has no preset \"Preset 9\" (presets: \"Default\", \"Preset 1\", \"Preset 2\")");
  EXPECT_EQ(make(*lv2_, "Feldspan", "", {})->SelectProgram("Default").Text(), "render: \"Feldspan\" has no presets");

  const Audio in = DemoPhrase(48000, 0.05);
  {
    auto out = p->Render(in, {.blockSize = 256, .automation = {{0.01, "Program", "Preset 2", 3}}});
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().Text(), "render: automation line 3: no parameter \"Program\" in \"Tarnwick\" " + parameters +
                                      ": LV2 plug-ins have no program parameter; select the preset \"Preset 2\" with "
                                      "--program");
  }
  for (double rate : {0.0, -44100.0}) {
    auto out = make(*lv2_, "Tarnwick", "", {})->Render(in, {.rate = rate});
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().Text(),
              "render: \"Tarnwick\" refuses the sample rate " + text::FormatFloat(rate) + " Hz (it made no instance)");
  }

  // States: not Turtle, another plug-in's; neither changes the values.
  auto feldspan = make(*lv2_, "Feldspan", "", {{"Crossover Frequency", "500"}});
  auto other = feldspan->SaveState();
  ASSERT_TRUE(other);
  auto q = make(*lv2_, "Tarnwick", "", {{"Frequency", "700"}});
  const std::string junk = "no state at all";
  EXPECT_EQ(q->LoadState({junk.begin(), junk.end()}).Text(),
            "render: load state into \"Tarnwick\": lilv reads no state from the 15 bytes");
  EXPECT_EQ(q->LoadState(*other).Text(),
            "render: load state into \"Tarnwick\": the state is of <https://quillfen.example/plugins/feldspan>, not of "
            "<https://quillfen.example/plugins/tarnwick>");
  EXPECT_EQ(q->ValueText(4), "700");

  // Bundles: the format goes by the extension; a folder without a manifest is no bundle.
  const std::string empty = testing::TempDir() + "Empty.lv2";
  std::filesystem::create_directories(empty);
  auto notBundle = Bundle::Open(empty);
  ASSERT_FALSE(notBundle);
  EXPECT_EQ(notBundle.error().Text(),
            "render: " + empty + " is not an LV2 bundle: " + empty + "/manifest.ttl is missing");
  auto unknown = Bundle::Open(testing::TempDir());
  ASSERT_FALSE(unknown);
  EXPECT_NE(unknown.error().Text().find("(use .vst3 or .so for VST3, .lv2 for LV2)"), std::string::npos)
      << unknown.error().Text();
  std::filesystem::remove_all(empty);
}

}  // namespace
}  // namespace nuvrel::render
