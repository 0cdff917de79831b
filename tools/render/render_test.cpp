/*
 * Checks the render library from the text that sets it up to the sound and the pictures that come
 * out. The first tests parse settings and automation, pass audio through files and measure levels
 * without a plug-in. BundleTest opens the bundle once, shares it through static members and builds
 * a new plug-in for a new render, since a plug-in refuses to render twice. The LocalPlugin tests
 * make the same classes in this process, and one BundleTest case holds both ways to the same
 * values and messages. Results that carry a value are true on success, while a bare error is true
 * on failure, so ASSERT_FALSE means a refusal after ParseSetting but success after Set or
 * WriteAudio.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/text/text.h"
#include "tools/render/pictures.h"
#include "tools/render/render.h"

namespace nuvrel::render {
namespace {

// A file holding exactly `text`.
void writeText(const std::string& path, const char* text) {
  FILE* f = std::fopen(path.c_str(), "w");
  // A fatal assertion leaves only this helper, not the test that called it, so callers wrap the
  // call in ASSERT_NO_FATAL_FAILURE to stop there too.
  ASSERT_NE(f, nullptr);
  std::fputs(text, f);
  std::fclose(f);
}

// ---------------------------------------------------------------------------------------------
// Settings and automation text

TEST(ParseSetting, Cases) {
  struct Case {
    const char* arg;
    const char* parameter;  // nullptr: an error
    const char* value;
  };
  // The first = splits the argument, so "Order=4=5" gives the value "4=5". Spaces around the name
  // and the value go, while those inside, as in "Low Distortion", stay. An empty name or an empty
  // value is an error.
  const Case cases[] = {
      {"Frequency=800", "Frequency", "800"},
      {" Low Distortion = 60 ", "Low Distortion", "60"},
      {"Program=Preset 1", "Program", "Preset 1"},
      {"Order=4=5", "Order", "4=5"},
      {"Frequency", nullptr, nullptr},
      {"=800", nullptr, nullptr},
      {"Order=", nullptr, nullptr},
      {"", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    auto s = ParseSetting(c.arg);
    if (c.parameter == nullptr) {
      ASSERT_FALSE(s);
      // The message quotes the argument as it was given, before any trimming.
      EXPECT_EQ(s.error().Text(), "render: setting \"" + std::string(c.arg) + "\": expected Name=Value");
      continue;
    }
    ASSERT_TRUE(s) << s.error().Text();
    EXPECT_EQ(s->parameter, c.parameter);
    EXPECT_EQ(s->value, c.value);
  }
}

TEST(ParseAutomation, LinesInTimeOrder) {
  // The first word is the time, the last field is the value and the words between make the name,
  // so "Low Distortion" needs no quotes but the value "Preset 1" does. Runs of spaces and tabs
  // count as one gap, and the carriage return does not end up in the value.
  auto points = ParseAutomation(
      "# a sweep\n"
      "\n"
      "2.5 Frequency 800\r\n"
      "0.5   Low Distortion\t60\n"
      "  1 Program \"Preset 1\"\n"
      "0.5 Order 4");
  ASSERT_TRUE(points) << points.error().Text();
  struct Want {
    double seconds;
    const char* parameter;
    const char* value;
    int line;
  };
  const Want want[] = {
      {0.5, "Low Distortion", "60", 4},
      {0.5, "Order", "4", 6},
      {1, "Program", "Preset 1", 5},
      {2.5, "Frequency", "800", 3},
  };
  // Fatal, because the loop below indexes points by the size of want.
  ASSERT_EQ(points->size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ((*points)[i].seconds, want[i].seconds);
    EXPECT_EQ((*points)[i].parameter, want[i].parameter);
    EXPECT_EQ((*points)[i].value, want[i].value);
    EXPECT_EQ((*points)[i].line, want[i].line);
  }
}

TEST(ParseAutomation, Errors) {
  const std::pair<const char*, const char*> cases[] = {
      {"1 Frequency", "line 1: expected \"seconds parameter value\""},
      {"x Frequency 3", "line 1: bad time \"x\" (seconds from the start, 0 or more)"},
      {"-1 Order 4", "line 1: bad time \"-1\" (seconds from the start, 0 or more)"},
      {"inf Order 4", "line 1: bad time \"inf\" (seconds from the start, 0 or more)"},
      {"0 Order 4\n1 Program \"Preset 1", "line 2: unterminated quote"},
  };
  for (const auto& [input, text] : cases) {
    SCOPED_TRACE(input);
    auto p = ParseAutomation(input);
    ASSERT_FALSE(p);
    EXPECT_EQ(p.error().Text(), text);
  }
}

TEST(ReadAutomation, FileErrors) {
  auto missing = ReadAutomation("/nonexistent/automation.txt");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().Text(), "render: read automation /nonexistent/automation.txt: cannot open the file");

  const std::string path = testing::TempDir() + "render_test_automation.txt";
  ASSERT_NO_FATAL_FAILURE(writeText(path, "0 Order 4\nlater Order 6\n"));
  auto bad = ReadAutomation(path);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().Text(), "render: automation " + path +
                                    ": line 2: bad time \"later\" (seconds from the start, 0 or more)");
  std::filesystem::remove(path);
}

// ---------------------------------------------------------------------------------------------
// Audio files and the phrase

TEST(AudioFile, RoundTrip) {
  struct Case {
    const char* ext;
    double tolerance;
  };
  // WAV and AIFF must give back each sample exactly. FLAC stores integers, so it is allowed one
  // step of a 24-bit sample, 1/2^23 or about 0.00000012 of full scale. "AIF" shows that the case
  // of the extension does not matter.
  const Case cases[] = {{"wav", 0}, {"aiff", 0}, {"AIF", 0}, {"flac", 1.0 / (1 << 23)}};
  const Audio phrase = DemoPhrase(44100, 0.2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ext);
    const std::string path = testing::TempDir() + "render_test." + c.ext;
    ASSERT_FALSE(WriteAudio(path, phrase));
    auto back = ReadAudio(path);
    ASSERT_TRUE(back) << back.error().Text();
    EXPECT_EQ(back->rate, 44100);
    ASSERT_EQ(back->channels.size(), 2u);
    // The channel and frame counts are fatal checks because the loops below index the samples read
    // back by the size of the phrase.
    ASSERT_EQ(back->Frames(), phrase.Frames());
    double worst = 0;
    for (size_t ch = 0; ch < 2; ++ch) {
      for (size_t n = 0; n < phrase.Frames(); ++n) {
        worst = std::max(worst, std::abs(static_cast<double>(back->channels[ch][n]) - phrase.channels[ch][n]));
      }
    }
    EXPECT_LE(worst, c.tolerance);
    // No chunk holds the time of writing (libsndfile's peak chunk would): the same sound makes
    // the same file.
    std::ifstream in(path, std::ios::binary);
    // Building the string from iterators keeps zero bytes, so the search below covers the whole
    // file and does not stop at the first zero.
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(bytes.find("PEAK"), std::string::npos);
    std::filesystem::remove(path);
  }
}

TEST(AudioFile, Errors) {
  Audio a = DemoPhrase(48000, 0.01);
  const std::string dir = testing::TempDir();
  EXPECT_EQ(WriteAudio(dir + "x.mp3", a).Text(),
            "render: write " + dir + "x.mp3: unknown file type (use .wav, .flac, .aif or .aiff)");
  // The type comes from what follows a dot: a file named just "wav" has no extension and is
  // refused like an unknown one.
  EXPECT_EQ(WriteAudio(dir + "wav", a).Text(),
            "render: write " + dir + "wav: unknown file type (use .wav, .flac, .aif or .aiff)");
  // From here on the phrase has a rate that cannot be written, so the directory check further down
  // makes a new phrase to get past the rate check.
  a.rate = 44100.5;
  EXPECT_EQ(WriteAudio(dir + "x.wav", a).Text(),
            "render: write " + dir + "x.wav: the sample rate 44100.5 Hz is not a whole number of Hz");
  // rfind with position 0 can match only at the start, so this compares the prefix alone. The
  // reason after it is left open, as is the one for the junk file below.
  EXPECT_EQ(WriteAudio("/nonexistent/dir/x.wav", DemoPhrase(48000, 0.01)).Text().rfind("render: write /nonexistent/dir/x.wav: ", 0), 0u);

  auto missing = ReadAudio("/nonexistent/in.wav");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().Text(), "render: read /nonexistent/in.wav: no such file");
  const std::string junk = dir + "render_test_junk.wav";
  ASSERT_NO_FATAL_FAILURE(writeText(junk, "not audio at all"));
  auto unreadable = ReadAudio(junk);
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().Text().rfind("render: read " + junk + ": ", 0), 0u);
  std::filesystem::remove(junk);
}

TEST(DemoPhrase, StereoDeterministicAtMinusSix) {
  const Audio a = DemoPhrase(48000, 3);
  const Audio b = DemoPhrase(48000, 3);
  ASSERT_EQ(a.channels.size(), 2u);
  EXPECT_EQ(a.Frames(), 144000u);
  EXPECT_EQ(a.channels, b.channels);
  EXPECT_NE(a.channels[0], a.channels[1]);
  // The phrase peaks at half of full scale: 20 * log10(0.5) = -6.0206 dB.
  const Level l = Measure(a);
  EXPECT_NEAR(l.peakDb, -6.0206, 1e-3);
  // A square wave has an RMS level equal to its peak, as the Measure test shows, so a gap of more
  // than 6 dB rules one out.
  EXPECT_LT(l.rmsDb, l.peakDb - 6);  // music, not a square wave
  EXPECT_EQ(DemoPhrase(44100, 1).Frames(), 44100u);
}

TEST(Measure, Levels) {
  Audio silence{48000, {std::vector<float>(100), std::vector<float>(100)}};
  // Silence has no finite level in decibels, since the logarithm of zero is minus infinity. Code
  // that prints or compares levels has to expect that.
  EXPECT_TRUE(std::isinf(Measure(silence).peakDb));
  EXPECT_TRUE(std::isinf(Measure(silence).rmsDb));
  // The channels have opposite signs, so summing them before measuring would give silence. The
  // peak is taken from magnitudes and the RMS from squares, and both come to 0.5, or -6.0206 dB.
  Audio square{48000, {std::vector<float>(100, 0.5f), std::vector<float>(100, -0.5f)}};
  EXPECT_NEAR(Measure(square).peakDb, -6.0206, 1e-3);
  EXPECT_NEAR(Measure(square).rmsDb, -6.0206, 1e-3);
}

// ---------------------------------------------------------------------------------------------
// Through the bundle

class BundleTest : public testing::Test {
 protected:
  // Opens the bundle once for the whole suite and leaves one of three states for SetUp. With no
  // path compiled in or nothing at the path, both members stay empty and the tests skip. A bundle
  // that opens fills bundle_, and one that is there but fails to open fills openError_, which
  // fails the tests.
  static void SetUpTestSuite() {
#ifdef NUVREL_BUNDLE
    if (std::filesystem::exists(NUVREL_BUNDLE)) {
      auto b = Bundle::Open(NUVREL_BUNDLE);
      if (b) bundle_ = *b;
      else openError_ = b.error().Text();
    }
#endif
  }
  // Drops the suite's reference here, so that it does not wait for the destruction of statics at
  // program exit.
  static void TearDownTestSuite() { bundle_.reset(); }

  void SetUp() override {
    // This comes before the skip: after a failed open bundle_ is null as well, and the skip alone
    // would hide a broken bundle as one not built.
    ASSERT_EQ(openError_, "");
    if (!bundle_) GTEST_SKIP() << "the Tarnwick bundle is not built";
  }

  // Makes a plug-in and applies the settings in the order given, which matters once a program
  // change is among them. Fatal assertions need a void function, so failures are recorded with
  // EXPECT and a plug-in that cannot be made comes back as null. A refused setting fails the test
  // but still returns the plug-in.
  static std::unique_ptr<Plugin> Make(const std::string& cls, const std::vector<Setting>& settings = {}) {
    auto p = bundle_->Create(cls);
    EXPECT_TRUE(p) << p.error().Text();
    if (!p) return nullptr;
    for (const auto& s : settings) {
      auto err = (*p)->Set(s);
      EXPECT_FALSE(err) << err.Text();
    }
    return std::move(*p);
  }

  // Renders through a plug-in of its own, so two calls share no filter state and neither meets the
  // refusal to render twice. On failure it records the error and returns empty audio, which is why
  // callers check the frame count before they index samples.
  static Audio RenderWith(const std::string& cls, const std::vector<Setting>& settings, const Audio& in,
                          RenderOptions options) {
    auto p = Make(cls, settings);
    if (!p) return {};
    auto out = p->Render(in, options);
    EXPECT_TRUE(out) << out.error().Text();
    return out ? *out : Audio{};
  }

  // The rate matches the 48000 Hz phrases that the bundle tests feed in.
  static RenderOptions Options(int32_t block, std::vector<AutomationPoint> automation = {}) {
    RenderOptions o;
    o.rate = 48000;
    o.blockSize = block;
    o.automation = std::move(automation);
    return o;
  }

  static inline std::shared_ptr<Bundle> bundle_;
  static inline std::string openError_;
};

const char* const allClasses[] = {"Tarnwick", "Tarnwick (Host Controls)", "Feldspan"};

TEST_F(BundleTest, OpenErrors) {
  auto missing = Bundle::Open("/nonexistent/Tarnwick.vst3");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().Text(), "render: no bundle at /nonexistent/Tarnwick.vst3");

  // The directory exists and has the right extension but holds nothing. The binary looked for
  // inside takes its name from the bundle: Empty.vst3 must contain Empty.so.
  const std::string empty = testing::TempDir() + "Empty.vst3";
  std::filesystem::create_directories(empty);
  auto notBundle = Bundle::Open(empty);
  ASSERT_FALSE(notBundle);
  EXPECT_EQ(notBundle.error().Text(), "render: " + empty + " is not a Linux VST3 bundle: " + empty +
                                          "/Contents/x86_64-linux/Empty.so is missing");
  std::filesystem::remove_all(empty);

  // The format is the path's extension's, a trailing slash aside.
  const std::string odd = testing::TempDir() + "Tarnwick.plugin";
  std::filesystem::create_directories(odd);
  auto unknown = Bundle::Open(odd);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().Text(),
            "render: " + odd + " is not a plug-in bundle of a known type (use .vst3 or .so for VST3, .lv2 for LV2)");
  std::filesystem::remove_all(odd);
  // In std::filesystem a path that ends in a slash has an empty file name and so no extension,
  // hence the slash must be set aside before the type is judged.
  auto slashed = Bundle::Open(bundle_->Path() + "/");
  ASSERT_TRUE(slashed) << slashed.error().Text();
  EXPECT_EQ((*slashed)->Classes(), bundle_->Classes());
}

TEST_F(BundleTest, DescribesFactoryAndClasses) {
  auto text = bundle_->Describe();
  ASSERT_TRUE(text) << text.error().Text();
  EXPECT_NE(text->find("vendor \"Quillfen\""), std::string::npos) << *text;
  for (const char* cls : allClasses) {
    // The closing quote is part of the search, so "Tarnwick" is not found by way of "Tarnwick
    // (Host Controls)".
    EXPECT_NE(text->find("\"" + std::string(cls) + "\", class ID "), std::string::npos) << cls;
  }
}

TEST_F(BundleTest, NameErrors) {
  auto unknown = bundle_->Create("Tarnwik");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().Text(), "render: no class \"Tarnwik\" in " + bundle_->Path() +
                                        " (classes: \"Tarnwick\", \"Tarnwick (Host Controls)\", \"Feldspan\")");

  auto p = Make("Tarnwick");
  ASSERT_TRUE(p);
  // Three kinds of refusal: an unknown name lists the names there are, a number out of range gives
  // the range, and text that is not a value says what to type. Program takes a name or an index,
  // so its three programs read as 0 to 2.
  const std::pair<Setting, const char*> cases[] = {
      {{"Cutoff", "800"},
       "render: no parameter \"Cutoff\" in \"Tarnwick\" (parameters: \"Frequency\", \"Order\", \"Low "
       "Distortion\", \"High Distortion\", \"Program\")"},
      {{"Frequency", "30000"}, "render: \"Frequency\" value 30000 is outside 20..20000"},
      {{"Order", "1"}, "render: \"Order\" value 1 is outside 2..16"},
      {{"Frequency", "loud"}, "render: \"Frequency\" has no value \"loud\" (give a plain number from 20 to 20000)"},
      {{"Program", "Preset 7"}, "render: \"Program\" has no value \"Preset 7\" (give a plain number from 0 to 2)"},
  };
  for (const auto& [setting, text] : cases) {
    SCOPED_TRACE(setting.parameter + "=" + setting.value);
    EXPECT_EQ(p->Set(setting).Text(), text);
  }
  EXPECT_EQ(p->SelectProgram("Preset 9").Text(),
            "render: \"Tarnwick\" has no program \"Preset 9\" (programs: \"Default\", \"Preset 1\", \"Preset 2\")");
  EXPECT_EQ(Make("Feldspan")->SelectProgram("Default").Text(), "render: \"Feldspan\" has no factory programs");
}

TEST_F(BundleTest, SettingsByNameAndPrograms) {
  // "lodist" lands on Low Distortion, which is value 2 below: a short name works as well as the
  // full one, and case does not matter.
  auto p = Make("Tarnwick", {{"Frequency", "800"}, {"lodist", "60"}, {"Order", "4"}});
  ASSERT_TRUE(p);
  EXPECT_EQ(p->ValueText(0), "800.00");
  EXPECT_EQ(p->ValueText(1), "4.00");
  EXPECT_EQ(p->ValueText(2), "60.00");
  // Each program slot keeps its own values. The 800 Hz set above belongs to Default, so Preset 1
  // shows 1000.00, and going back to Default brings 800.00 again.
  ASSERT_FALSE(p->SelectProgram("Preset 1"));
  EXPECT_EQ(p->ValueText(4), "Preset 1");
  EXPECT_EQ(p->ValueText(0), "1000.00");  // the slot still holds the defaults
  ASSERT_FALSE(p->SelectProgram("default"));
  EXPECT_EQ(p->ValueText(0), "800.00");
  // A program can also be set as a parameter, with the same effect on value 4 as SelectProgram.
  ASSERT_FALSE(p->Set("Program", "Preset 2"));
  EXPECT_EQ(p->ValueText(4), "Preset 2");
  EXPECT_EQ(p->Programs(), (std::vector<std::string>{"Default", "Preset 1", "Preset 2"}));
  EXPECT_TRUE(Make("Feldspan")->Programs().empty());
}

TEST_F(BundleTest, RenderErrors) {
  const Audio in = DemoPhrase(48000, 0.05);
  // Zero, a negative rate, and one that is finite as a double but beyond the largest float, about
  // 3.4e38.
  for (double rate : {0.0, -44100.0, 1e39}) {
    SCOPED_TRACE(rate);
    auto p = Make("Tarnwick");
    RenderOptions o = Options(256);
    o.rate = rate;
    auto out = p->Render(in, o);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().Text(), "render: \"Tarnwick\" refuses the sample rate " + text::FormatFloat(rate) +
                                      " Hz (setupProcessing returned 1)");
  }
  {
    auto p = Make("Tarnwick");
    auto out = p->Render(in, Options(0));
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().Text(), "render: block size 0 is outside 1..1048576");
  }
  {
    auto p = Make("Feldspan");
    // The last member, 7, is the line in the automation text. Render puts it into the message when
    // the name does not exist in the class it plays, which the parser cannot know.
    auto out = p->Render(in, Options(256, {{0, "Order", "4", 7}}));
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().Text(),
              "render: automation line 7: no parameter \"Order\" in \"Feldspan\" (parameters: \"Crossover "
              "Frequency\", \"Crossover Order\", \"Low Distortion\", \"High Distortion\")");
  }
  {
    auto p = Make("Tarnwick");
    // The first render succeeds and uses the plug-in up; the second is refused even with the same
    // input and options.
    ASSERT_TRUE(p->Render(in, Options(256)));
    auto again = p->Render(in, Options(256));
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().Text(), "render: \"Tarnwick\" has already rendered");
  }
  {
    auto p = Make("Tarnwick");
    Audio three = in;
    three.channels.push_back(three.channels[0]);
    auto out = p->Render(three, Options(256));
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().Text(), "render: the input has 3 channels; only mono and stereo are played");
  }
}

// The same settings and input give the same samples, whatever the block size.
TEST_F(BundleTest, DeterministicAndBlockSizeFree) {
  const Audio in = DemoPhrase(48000, 0.5);
  const std::vector<Setting> settings = {{"Low Distortion", "70"}, {"High Distortion", "30"}};
  for (const char* cls : allClasses) {
    SCOPED_TRACE(cls);
    // The phrase has 24000 samples, and none of the block sizes divides it: blocks of 37 leave a
    // last one of 24 samples, and blocks of 8192 leave one of 7616. So short last blocks are
    // covered too.
    const Audio a = RenderWith(cls, settings, in, Options(512));
    ASSERT_EQ(a.Frames(), in.Frames());
    EXPECT_EQ(RenderWith(cls, settings, in, Options(512)).channels, a.channels);
    EXPECT_EQ(RenderWith(cls, settings, in, Options(37)).channels, a.channels);
    EXPECT_EQ(RenderWith(cls, settings, in, Options(8192)).channels, a.channels);
    // Without this a plug-in that only copied its input would pass the comparisons above.
    EXPECT_NE(a.channels, in.channels);
  }
}

// An automated change at sample s gives samples up to s from a render with the old value and
// from s on from a render with the new one.
TEST_F(BundleTest, AutomationLandsOnItsSample) {
  const Audio in = DemoPhrase(48000, 0.25);
  struct Case {
    const char* cls;
    std::vector<Setting> before;
    std::vector<Setting> after;
    AutomationPoint change;
  };
  // Block five starts at sample 1024, so the change falls 13 samples into it. A change applied
  // only at block edges would land on 1024 or 1280 and fail.
  const size_t s = 1037;  // inside the fifth 256-sample block
  // The quotient is not exact in binary, so turning the time back into a sample must still give
  // 1037, not 1036.
  const double at = static_cast<double>(s) / 48000;
  // The cases change distortion only, directly or through a program. A crossover move glides, as
  // the crossover test below describes, so it would not match the second render from its first
  // sample on.
  const Case cases[] = {
      {"Tarnwick", {{"Low Distortion", "20"}}, {{"Low Distortion", "80"}}, {at, "Low Distortion", "80", 1}},
      {"Tarnwick (Host Controls)", {{"High Distortion", "0"}}, {{"High Distortion", "100"}},
       {at, "HiDist", "100", 1}},
      // Until its crossover is touched the legacy edition sends everything to the high band.
      {"Feldspan",
       {{"Crossover Frequency", "500"}, {"Low Distortion", "20"}},
       {{"Crossover Frequency", "500"}, {"Low Distortion", "80"}},
       {at, "Low Distortion", "80", 1}},
      // The program slot still holds the defaults, so switching to it brings the default drive.
      {"Tarnwick", {{"Low Distortion", "70"}}, {}, {at, "Program", "Preset 1", 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.cls) + " " + c.change.parameter);
    const Audio before = RenderWith(c.cls, c.before, in, Options(256));
    const Audio after = RenderWith(c.cls, c.after, in, Options(256));
    const Audio automated = RenderWith(c.cls, c.before, in, Options(256, {c.change}));
    ASSERT_EQ(automated.Frames(), in.Frames());
    for (size_t ch = 0; ch < 2; ++ch) {
      const auto& got = automated.channels[ch];
      // If both renders had the same value here, the two comparisons below could pass with the
      // change landing a sample late.
      ASSERT_NE(before.channels[ch][s], after.channels[ch][s]) << "the change must be audible at its sample";
      EXPECT_TRUE(std::equal(got.begin(), got.begin() + s, before.channels[ch].begin()));
      EXPECT_TRUE(std::equal(got.begin() + s, got.end(), after.channels[ch].begin() + s));
    }
  }
}

TEST_F(BundleTest, ChangesPastTheEndAreIgnored) {
  const Audio in = DemoPhrase(48000, 0.05);
  const Audio plain = RenderWith("Tarnwick", {}, in, Options(256));
  // The input has 2400 samples, the last at index 2399, so a change at 0.05 s falls on sample
  // 2400, just past the end. It is dropped without an error.
  const Audio late = RenderWith("Tarnwick", {}, in, Options(256, {{0.05, "Low Distortion", "90", 1}}));
  EXPECT_EQ(late.channels, plain.channels);
}

// A jump of the crossover from the treble to the deep bass, as a locate or a program switch makes
// it, glides there: the cuts' old state used to come out at up to a hundred times the phrase's level.
TEST_F(BundleTest, CrossoverJumpRendersWithoutABlast) {
  const Audio in = DemoPhrase(48000, 2);
  // Sample 28800, which is 128 samples into a 512-sample block, so the jump does not coincide with
  // a block edge.
  const double at = 0.6;
  // The largest magnitude in any channel from sample `from` to the end.
  auto peak = [](const Audio& a, size_t from) {
    double p = 0;
    for (const auto& ch : a.channels) {
      for (size_t i = from; i < ch.size(); ++i) p = std::max(p, static_cast<double>(std::abs(ch[i])));
    }
    return p;
  };
  struct Names {
    const char* cls;
    const char* frequency;
    const char* order;
  };
  for (const Names& c : {Names{"Tarnwick", "Frequency", "Order"}, Names{"Tarnwick (Host Controls)", "Freq.", "Order"},
                         Names{"Feldspan", "Crossover Frequency", "Crossover Order"}}) {
    SCOPED_TRACE(c.cls);
    auto settings = [&](const char* hz) {
      // Order 16 is the top of the range, and both distortions are at 0, so a loud peak can come
      // only from the crossover.
      return std::vector<Setting>{{c.frequency, hz}, {c.order, "16"}, {"Low Distortion", "0"}, {"High Distortion", "0"}};
    };
    const Audio high = RenderWith(c.cls, settings("12000"), in, Options(512));
    const Audio low = RenderWith(c.cls, settings("40"), in, Options(512));
    const Audio jumped = RenderWith(c.cls, settings("12000"), in, Options(512, {{at, c.frequency, "40", 1}}));
    ASSERT_EQ(jumped.Frames(), in.Frames());
    // The louder of the two steady renders sets the limit, with half as much again for the glide:
    // steady peaks of 0.5 and 0.4 would allow 0.75.
    EXPECT_LE(peak(jumped, 0), 1.5 * std::max(peak(high, 0), peak(low, 0)));
  }
}

TEST_F(BundleTest, MonoPlaysOnBothChannelsWithProgress) {
  Audio mono = DemoPhrase(48000, 0.1);
  // Keeps only the left channel, which makes the input mono.
  mono.channels.resize(1);
  std::vector<double> reports;
  RenderOptions o = Options(1000);
  o.progress = [&](double done) { reports.push_back(done); };
  auto p = Make("Tarnwick");
  auto out = p->Render(mono, o);
  ASSERT_TRUE(out) << out.error().Text();
  EXPECT_EQ(out->channels[0], out->channels[1]);
  // Progress comes once a block: four blocks of 1000 and a last one of 800. The first report is
  // 1000/4800, and the last must be exactly 1.
  ASSERT_EQ(reports.size(), 5u);  // 4800 samples in blocks of 1000
  EXPECT_DOUBLE_EQ(reports.front(), 1000.0 / 4800);
  EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
  EXPECT_EQ(reports.back(), 1.0);
}

TEST_F(BundleTest, StateRoundTripPerClass) {
  struct Case {
    const char* cls;
    const char* program;
    std::vector<Setting> settings;
  };
  const Case cases[] = {
      {"Tarnwick", "Preset 2", {{"Frequency", "250"}, {"Order", "6"}}},
      {"Tarnwick (Host Controls)", "Preset 1", {{"High Distortion", "75"}}},
      {"Feldspan", "", {{"Crossover Frequency", "440"}, {"Low Distortion", "33"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cls);
    auto p = Make(c.cls);
    // The program is chosen before the settings, because settings go into the slot that is
    // current; the other way round they would stay behind in Default. Feldspan has no programs, so
    // it skips this step.
    if (c.program[0] != '\0') {
      ASSERT_FALSE(p->SelectProgram(c.program));
    }
    for (const auto& s : c.settings) ASSERT_FALSE(p->Set(s));
    auto err = StateRoundTrip(*bundle_, *p);
    EXPECT_FALSE(err) << err.Text();
  }
}

// ---------------------------------------------------------------------------------------------
// Pictures, made in this process

std::unique_ptr<LocalPlugin> local(const std::string& cls, const std::vector<Setting>& settings = {}) {
  // The counterpart of BundleTest::Make for plug-ins made in this process. It needs no bundle, so
  // the plain LocalPlugin tests run even when none is built.
  auto p = LocalPlugin::Create(cls);
  EXPECT_TRUE(p) << p.error().Text();
  if (!p) return nullptr;
  for (const auto& s : settings) {
    auto err = (*p)->Set(s);
    EXPECT_FALSE(err) << err.Text();
  }
  return std::move(*p);
}

TEST(LocalPlugin, Classes) {
  EXPECT_EQ(LocalPlugin::Classes(), (std::vector<std::string>{"Tarnwick", "Tarnwick (Host Controls)", "Feldspan"}));
  EXPECT_EQ(local("")->ClassName(), "Tarnwick");
  auto unknown = LocalPlugin::Create("Tarnwik");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().Text(),
            "render: no class \"Tarnwik\" (classes: \"Tarnwick\", \"Tarnwick (Host Controls)\", \"Feldspan\")");
}

// A picture shows what a host would have set: the same names, value texts and programs land on
// the same values, and the same mistakes read the same.
TEST_F(BundleTest, LocalSettingsLandAsThroughTheHost) {
  struct row {
    const char* cls;
    std::vector<Setting> settings;
  };
  // The first row leaves Default and comes back. 800 goes into Default and 300 into Preset 1, so
  // after "default" the frequency must read 800 again on both sides, with 12.5 added to Default.
  // The second row checks that a fractional order is treated alike.
  const row rows[] = {
      {"Tarnwick",
       {{"Frequency", "800"}, {"lodist", "60"}, {"Order", "4"}, {"Program", "Preset 1"}, {"Freq.", "300"},
        {"Program", "default"}, {"HiDist", "12.5"}}},
      {"Tarnwick (Host Controls)", {{"Program", "2"}, {"Order", "7.5"}, {"high distortion", "90"}}},
      {"Feldspan", {{"Crossover Frequency", "300"}, {"Crossover Order", "6"}, {"Low Distortion", "100"}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.cls);
    auto host = Make(r.cls, r.settings);
    auto here = local(r.cls, r.settings);
    ASSERT_TRUE(host && here);
    // Ids 0 to 3 are the two crossover and the two distortion parameters, which all three classes
    // have. The program, id 4 in Tarnwick, is left out because Feldspan has none.
    for (uint32_t id = 0; id < 4; id++) EXPECT_EQ(here->Value(id), host->Value(id)) << id;
    // The same mistake need not give the same message in each class: Feldspan has no "Order", so
    // there "loud" is never looked at. Host and local must agree in either case.
    for (const Setting& wrong : {Setting{"Cutoff", "800"}, Setting{"Frequency", "30000"}, Setting{"Order", "loud"},
                                 Setting{"Program", "Preset 7"}}) {
      EXPECT_EQ(here->Set(wrong).Text(), host->Set(wrong).Text()) << wrong.parameter << "=" << wrong.value;
    }
  }
}

TEST(LocalPlugin, Screenshots) {
  struct row {
    const char* cls;
    EditorShot shot;
    int w, h;
  };
  // At scale 1 the editor is 784 by 320, and the picture grows with the scale: 1.5 gives 1176 by
  // 480 and 2 gives 1568 by 640. Focus and typing do not change the size.
  for (const row& r : {row{"Tarnwick", {}, 784, 320}, row{"Tarnwick", {.scale = 1.5}, 1176, 480},
                       row{"Feldspan", {.scale = 2, .focus = "Freq."}, 1568, 640},
                       row{"Feldspan", {.typing = "crossover order=9"}, 784, 320}}) {
    auto img = local(r.cls)->Screenshot(r.shot);
    ASSERT_TRUE(img) << img.error().Text();
    EXPECT_EQ(img->Width, r.w);
    EXPECT_EQ(img->Height, r.h);
  }
  // What follows the = is what the entry holds.
  auto plain = local("Tarnwick")->Screenshot({.typing = "Order"});
  auto typed = local("Tarnwick")->Screenshot({.typing = "Order=9"});
  ASSERT_TRUE(plain && typed);
  EXPECT_NE(plain->Pix, typed->Pix);

  struct refusal {
    const char* cls;
    EditorShot shot;
    const char* text;
  };
  // The editor's list of parameters leaves out Program, which has no control to focus. Names must
  // match whole: "Freq." works above, while "Freq" without the dot is unknown.
  for (const refusal& r :
       {refusal{"Tarnwick (Host Controls)", {},
                "render: \"Tarnwick (Host Controls)\" has no editor (hosts show its parameters with their own "
                "controls); the classes with one: \"Tarnwick\", \"Feldspan\""},
        refusal{"Tarnwick", {.focus = "Program"},
                "render: no parameter \"Program\" in \"Tarnwick\" (parameters: \"Frequency\", \"Order\", \"Low "
                "Distortion\", \"High Distortion\")"},
        refusal{"Feldspan", {.typing = "Freq=2k"},
                "render: no parameter \"Freq\" in \"Feldspan\" (parameters: \"Crossover Frequency\", \"Crossover "
                "Order\", \"Low Distortion\", \"High Distortion\")"}}) {
    auto img = local(r.cls)->Screenshot(r.shot);
    ASSERT_FALSE(img) << r.text;
    EXPECT_EQ(img.error().Text(), r.text);
  }
}

// The chart's curves are measured at the host rate: the bands meet 6 dB down where the cuts
// split at that rate, which for the legacy cuts, designed for 44.1 kHz, is not the setting.
TEST(LocalPlugin, ResponseSplitsWhereTheAudioPathDoes) {
  struct row {
    const char* cls;
    std::vector<Setting> settings;
    double rate;
    double split;
  };
  // Cuts designed for 44.1 kHz but run at 48 kHz shift up by the ratio of the rates: a setting of
  // 1000 Hz splits at 1000 * 48000 / 44100, about 1088.4 Hz. At 44.1 kHz the same setting splits
  // at 1000.
  for (const row& r : {row{"Tarnwick", {{"Frequency", "1000"}, {"Order", "2"}}, 48000, 1000},
                       row{"Tarnwick (Host Controls)", {{"Frequency", "250"}, {"Order", "8"}}, 44100, 250},
                       row{"Feldspan", {{"Crossover Frequency", "1000"}, {"Crossover Order", "4"}}, 48000, 48000 / 44.1},
                       row{"Feldspan", {{"Crossover Frequency", "1000"}, {"Crossover Order", "4"}}, 44100, 1000}}) {
    SCOPED_TRACE(testing::Message() << r.cls << " at " << r.rate);
    auto response = local(r.cls, r.settings)->MeasureResponse(r.rate);
    ASSERT_TRUE(response) << response.error().Text();
    EXPECT_NEAR(response->splitHz, r.split, 0.05);
    // At the split each band is at half amplitude, -6.02 dB, so the two in phase add up to the
    // full level.
    EXPECT_NEAR(response->LowDb(r.split), -6.02, 0.05);
    EXPECT_NEAR(response->HighDb(r.split), -6.02, 0.05);
    EXPECT_NEAR(response->LowDb(20), 0, 0.01);
    EXPECT_NEAR(response->HighDb(19000), 0, 0.01);
    // A quarter and four times the split are two octaves away. The bound has to hold for the
    // gentlest row, order 2, whose slope of about 12 dB an octave gives roughly 24 dB.
    EXPECT_LT(response->HighDb(r.split / 4), -20);
    EXPECT_LT(response->LowDb(r.split * 4), -20);
  }
  // With no setting made, the legacy class reports 0 Hz and sends everything to the high band:
  // that band is flat even at 20 Hz, and the low one is practically silent. Setting a crossover
  // frequency, as the rows above do, ends this state.
  auto untouched = local("Feldspan")->MeasureResponse(48000);
  ASSERT_TRUE(untouched);
  EXPECT_EQ(untouched->setHz, 0);
  EXPECT_EQ(untouched->order, 10);
  EXPECT_NEAR(untouched->HighDb(20), 0, 0.01);
  EXPECT_LT(untouched->LowDb(20), -200);
}

TEST(LocalPlugin, PlotScalesAndRefusesRates) {
  auto one = local("Tarnwick")->Plot({});
  auto two = local("Tarnwick")->Plot({.scale = 2});
  ASSERT_TRUE(one && two);
  EXPECT_GE(one->Width, 900);  // two plots side by side, legible at 1x
  // Doubling the scale must double both sides exactly, with no pixel lost to rounding.
  EXPECT_EQ(two->Width, 2 * one->Width);
  EXPECT_EQ(two->Height, 2 * one->Height);
  auto wrong = local("Tarnwick")->Plot({.rate = 1000});
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().Text(), "render: the rate 1000 Hz is outside 8000..768000");
}

}  // namespace
}  // namespace nuvrel::render
