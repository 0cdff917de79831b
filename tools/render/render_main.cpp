// render: plays an audio file, or a generated phrase, through one class of a plug-in bundle and
// writes the result.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/text/text.h"
#include "tools/render/pictures.h"
#include "tools/render/render.h"
#include "ui/editorkit/editorkit.h"

namespace {

using namespace nuvrel;

constexpr const char* usage =
    "usage: render [options] BUNDLE OUTPUT [NAME=VALUE ...]\n"
    "       render --list [--class NAME] BUNDLE\n"
    "       render --screenshot FILE.png [--class NAME] [--scale S] [--focus KNOB] [--typing KNOB[=TEXT]]\n"
    "              [--plot FILE.png] [NAME=VALUE ...]\n"
    "       render --snapshots DIR\n"
    "\n"
    "Plays the --input file (or a generated bass-and-chords phrase) through one class of the\n"
    "plug-in bundle BUNDLE (a VST3 bundle, Tarnwick.vst3, or an LV2 bundle, Tarnwick.lv2) and writes\n"
    "OUTPUT; the extension picks the format: .wav and .aif/.aiff hold 32-bit float samples, .flac\n"
    "24-bit integers. NAME=VALUE sets a parameter by its title (or short title) to a plain value\n"
    "such as Frequency=800, Order=4 or \"Low Distortion=60\", or, in a VST3 bundle, to a value text\n"
    "such as Program=\"Preset 1\"; settings apply in order, after --program. An LV2 plug-in's\n"
    "parameters are its control ports, by name or symbol (low_distortion); they take plain numbers,\n"
    "which go to the ports as they are, and it has presets in place of a program parameter.\n"
    "\n"
    "options:\n"
    "  -c, --class NAME        the class to render (default: the bundle's first effect class); an LV2\n"
    "                          bundle's plug-ins go by their names\n"
    "  -p, --program NAME      select a factory program (LV2: a preset, by its label) before the\n"
    "                          settings\n"
    "  -i, --input FILE        the audio file to play (mono or stereo, any format libsndfile reads)\n"
    "  -s, --seconds S         length of the generated phrase without --input (default 6)\n"
    "  -r, --rate HZ           sample rate (default: the input's rate, or 48000); with --input it\n"
    "                          must match the file, which is not resampled\n"
    "  -b, --block N           samples per process call or LV2 run (default 512); an LV2 plug-in\n"
    "                          is told it as the longest run, and runs are cut at automated changes\n"
    "  -a, --automation FILE   parameter changes, one per line: \"seconds parameter value\"; the\n"
    "                          name may contain blanks, a value with blanks goes in double quotes,\n"
    "                          '#' starts a comment line; each change lands on the sample\n"
    "                          round(seconds * rate); changes at or past the end are ignored\n"
    "  -l, --list              print the factory (or the LV2 bundle's plug-ins), its classes, and the\n"
    "                          parameters and programs (presets) of each class (or of --class only)\n"
    "  -q, --quiet             no progress line\n"
    "  -h, --help              this text\n"
    "\n"
    "pictures (no bundle: the effect's own code paints them, with no host and no X server):\n"
    "  --screenshot FILE.png   the class's editor with the settings applied, as an RGBA PNG of its\n"
    "                          size in pixels (784x320 at scale 1)\n"
    "  --scale S               the editor's content scale, 0.5 to 8 (default 1; 1.5 gives 1176x480);\n"
    "                          also the chart's\n"
    "  --focus KNOB            show KNOB (a parameter name) with the keyboard focus\n"
    "  --typing KNOB[=TEXT]    show KNOB's readout open for typing, holding TEXT (default: its value,\n"
    "                          selected); nothing is entered\n"
    "  --plot FILE.png         a chart of the crossover's band responses and their sum, measured on\n"
    "                          the class's filters at --rate (default 48000), beside the saturation\n"
    "                          curves of the two bands\n"
    "  --snapshots DIR         the editor of every class that has one, at its defaults, as\n"
    "                          DIR/<CID>_snapshot.png at scale 1 and DIR/<CID>_snapshot_2.0x.png at\n"
    "                          scale 2 (CID: the class ID in hexadecimal): the pictures a host's\n"
    "                          browser shows from the bundle's Contents/Resources/Snapshots\n";

int fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

int usageError(const std::string& message) {
  std::fprintf(stderr, "render: %s\n%s", message.c_str(), usage);
  return 2;
}

bool parseInt(const std::string& s, long& out) {
  errno = 0;
  char* end = nullptr;
  out = std::strtol(s.c_str(), &end, 10);
  return !s.empty() && *end == '\0' && errno == 0;
}

// One line that rewrites itself on a terminal; a line per quarter elsewhere, so logs stay short.
class ProgressLine {
 public:
  explicit ProgressLine(double seconds) : seconds_(seconds), tty_(isatty(STDERR_FILENO) != 0) {}

  void operator()(double done) {
    const int percent = static_cast<int>(done * 100);
    const int step = tty_ ? 1 : 25;
    if (percent / step == last_ / step) return;
    last_ = percent;
    if (tty_) {
      std::fprintf(stderr, "\rrender: %3d%% of %.1f s", percent, seconds_);
      if (percent >= 100) std::fprintf(stderr, "\n");
    } else {
      std::fprintf(stderr, "render: %d%% of %.1f s\n", percent, seconds_);
    }
    std::fflush(stderr);
  }

 private:
  double seconds_;
  bool tty_;
  int last_ = 0;
};

// The editor and the chart, painted by the effect's code linked into this tool.
int pictures(const std::string& className, const std::string& program, const std::vector<std::string>& args,
             const std::string& screenshotPath, const render::EditorShot& shot, const std::string& plotPath,
             const render::PlotOptions& plot) {
  std::vector<render::Setting> settings;
  if (!program.empty()) settings.push_back({"Program", program});
  for (const auto& a : args) {
    auto s = render::ParseSetting(a);
    if (!s) return fail(s.error().Text());
    settings.push_back(std::move(*s));
  }
  auto plugin = render::LocalPlugin::Create(className);
  if (!plugin) return fail(plugin.error().Text());
  for (const auto& s : settings) {
    if (auto err = (*plugin)->Set(s)) return fail(err.Text());
  }
  const std::string cls = text::Quote((*plugin)->ClassName());
  if (!screenshotPath.empty()) {
    auto img = (*plugin)->Screenshot(shot);
    if (!img) return fail(img.error().Text());
    if (auto err = render::WritePicture(screenshotPath, *img)) return fail(err.Text());
    std::printf("%s: %s editor, %dx%d pixels at scale %s\n", screenshotPath.c_str(), cls.c_str(), img->Width,
                img->Height, text::FormatFloat(shot.scale).c_str());
  }
  if (!plotPath.empty()) {
    auto img = (*plugin)->Plot(plot);
    if (!img) return fail(img.error().Text());
    if (auto err = render::WritePicture(plotPath, *img)) return fail(err.Text());
    std::printf("%s: %s crossover and saturation at %s Hz, %dx%d pixels\n", plotPath.c_str(), cls.c_str(),
                text::FormatFloat(plot.rate).c_str(), img->Width, img->Height);
  }
  return 0;
}

int snapshots(const std::string& dir) {
  auto shots = render::PaintSnapshots(dir);
  if (!shots) return fail(shots.error().Text());
  for (const render::Snapshot& s : *shots) {
    std::printf("%s: %s editor, %dx%d pixels at scale %s\n", s.path.c_str(), text::Quote(s.className).c_str(), s.width,
                s.height, text::FormatFloat(s.scale).c_str());
  }
  return 0;
}

// Renders longer than this show progress.
constexpr double progressSeconds = 10;

int run(int argc, char** argv) {
  std::string className, program, inputPath, automationPath;
  std::string screenshotPath, plotPath, snapshotsDir;
  int snapshotsArgs = 0;  // the words --snapshots took
  render::EditorShot shot;
  bool scaleGiven = false;
  std::vector<std::string> audioOnly;  // options that mean nothing for pictures
  double seconds = 6;
  double rate = 0;
  bool rateGiven = false, list = false, quiet = false;
  long block = 512;
  std::vector<std::string> positional;

  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    bool inlineValue = false;
    if (arg.starts_with("--")) {
      if (const auto eq = arg.find('='); eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg.resize(eq);
        inlineValue = true;
      }
    }
    auto takeValue = [&]() -> bool {
      if (inlineValue) return true;
      if (i + 1 >= argc) return false;
      value = argv[++i];
      return true;
    };
    auto is = [&](const char* shortName, const char* longName) { return arg == shortName || arg == longName; };

    if (is("-h", "--help")) {
      std::fputs(usage, stdout);
      return 0;
    } else if (is("-l", "--list")) {
      list = true;
    } else if (is("-q", "--quiet")) {
      quiet = true;
    } else if (is("-c", "--class") || is("-p", "--program") || is("-i", "--input") || is("-s", "--seconds") ||
               is("-r", "--rate") || is("-b", "--block") || is("-a", "--automation") || arg == "--screenshot" ||
               arg == "--plot" || arg == "--scale" || arg == "--focus" || arg == "--typing" || arg == "--snapshots") {
      if (!takeValue()) return usageError(arg + " needs a value");
      if (is("-i", "--input") || is("-s", "--seconds") || is("-b", "--block") || is("-a", "--automation")) {
        audioOnly.push_back(arg);
      }
      if (arg == "--snapshots") {
        snapshotsDir = value;
        snapshotsArgs = inlineValue ? 1 : 2;
      } else if (arg == "--screenshot") {
        screenshotPath = value;
      } else if (arg == "--plot") {
        plotPath = value;
      } else if (arg == "--focus") {
        shot.focus = value;
      } else if (arg == "--typing") {
        shot.typing = value;
      } else if (arg == "--scale") {
        if (!render::ParseNumber(value, shot.scale) || shot.scale < editorkit::defaultMinScale ||
            shot.scale > editorkit::defaultMaxScale) {
          return usageError(text::Sprintf("--scale needs a number from %s to %s",
                                          text::FormatFloat(editorkit::defaultMinScale).c_str(),
                                          text::FormatFloat(editorkit::defaultMaxScale).c_str()));
        }
        scaleGiven = true;
      } else if (is("-c", "--class")) {
        className = value;
      } else if (is("-p", "--program")) {
        program = value;
      } else if (is("-i", "--input")) {
        inputPath = value;
      } else if (is("-a", "--automation")) {
        automationPath = value;
      } else if (is("-s", "--seconds")) {
        if (!render::ParseNumber(value, seconds) || seconds <= 0) return usageError("--seconds needs a length above 0");
      } else if (is("-r", "--rate")) {
        if (!render::ParseNumber(value, rate)) return usageError("--rate needs a number of Hz");
        rateGiven = true;
      } else if (is("-b", "--block")) {
        if (!parseInt(value, block) || block < 1 || block > (1 << 20)) {
          return usageError(text::Sprintf("--block needs a whole number from 1 to %d", 1 << 20));
        }
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      return usageError("unknown option " + arg);
    } else {
      positional.push_back(arg);
    }
  }

  if (!snapshotsDir.empty()) {
    if (argc - 1 != snapshotsArgs) return usageError("--snapshots takes its folder and nothing else");
    return snapshots(snapshotsDir);
  }
  if (!screenshotPath.empty() || !plotPath.empty()) {
    if (list) audioOnly.push_back("--list");
    if (!audioOnly.empty()) return usageError(audioOnly.front() + " is for rendering audio, not for pictures");
    render::PlotOptions plot;
    plot.rate = rateGiven ? rate : 48000;
    plot.scale = shot.scale;
    return pictures(className, program, positional, screenshotPath, shot, plotPath, plot);
  }
  if (scaleGiven || !shot.focus.empty() || !shot.typing.empty()) {
    return usageError("--scale, --focus and --typing go with --screenshot or --plot");
  }
  if (positional.empty()) return usageError("no bundle given");
  auto bundle = render::Bundle::Open(positional[0]);
  if (!bundle) return fail(bundle.error().Text());

  if (list) {
    if (positional.size() > 1) return usageError("--list takes only the bundle");
    auto factory = (*bundle)->Describe();
    if (!factory) return fail(factory.error().Text());
    std::fputs(factory->c_str(), stdout);
    for (const auto& name : (*bundle)->Classes()) {
      if (!className.empty() && name != className) continue;
      auto plugin = (*bundle)->Create(name);
      if (!plugin) return fail(plugin.error().Text());
      std::fputs(render::DescribeClass(**plugin).c_str(), stdout);
    }
    if (!className.empty()) {
      // An unknown --class gets the same clear error as a render would.
      if (auto plugin = (*bundle)->Create(className); !plugin) return fail(plugin.error().Text());
    }
    return 0;
  }

  if (positional.size() < 2) return usageError("no output file given");
  const std::string outputPath = positional[1];
  if (auto err = render::CheckOutputType(outputPath)) return fail(err.Text());
  std::vector<render::Setting> settings;
  for (size_t i = 2; i < positional.size(); ++i) {
    auto s = render::ParseSetting(positional[i]);
    if (!s) return fail(s.error().Text());
    settings.push_back(std::move(*s));
  }

  if (className.empty()) {
    const auto classes = (*bundle)->Classes();
    if (classes.empty()) return fail(text::Sprintf("render: %s has no effect classes", positional[0].c_str()));
    className = classes.front();
  }

  render::Audio input;
  if (!inputPath.empty()) {
    auto a = render::ReadAudio(inputPath);
    if (!a) return fail(a.error().Text());
    if (rateGiven && rate != a->rate) {
      return fail(text::Sprintf("render: --rate %s Hz differs from the %s Hz of %s, which is not resampled",
                                text::FormatFloat(rate).c_str(), text::FormatFloat(a->rate).c_str(),
                                inputPath.c_str()));
    }
    rate = a->rate;
    input = std::move(*a);
  } else {
    if (!rateGiven) rate = 48000;
    // The phrase needs a usable rate to be generated at all; the plug-in judges it first.
    input = render::DemoPhrase(rate > 0 ? rate : 48000, seconds);
  }

  render::RenderOptions options;
  options.rate = rate;
  options.blockSize = static_cast<int32_t>(block);
  if (!automationPath.empty()) {
    auto points = render::ReadAutomation(automationPath);
    if (!points) return fail(points.error().Text());
    options.automation = std::move(*points);
  }

  auto plugin = (*bundle)->Create(className);
  if (!plugin) return fail(plugin.error().Text());
  if (!program.empty()) {
    if (auto err = (*plugin)->SelectProgram(program)) return fail(err.Text());
  }
  for (const auto& s : settings) {
    if (auto err = (*plugin)->Set(s)) return fail(err.Text());
  }

  const double length = rate > 0 ? static_cast<double>(input.Frames()) / rate : 0;
  ProgressLine progress(length);
  if (!quiet && length > progressSeconds) options.progress = [&progress](double done) { progress(done); };

  auto out = (*plugin)->Render(input, options);
  if (!out) return fail(out.error().Text());
  if (auto err = render::WriteAudio(outputPath, *out)) return fail(err.Text());

  const auto level = render::Measure(*out);
  std::printf("%s: %s, %.2f s at %s Hz, peak %.1f dBFS, RMS %.1f dBFS\n", outputPath.c_str(),
              text::Quote(className).c_str(), length, text::FormatFloat(rate).c_str(), level.peakDb, level.rmsDb);
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return run(argc, argv); }
