// demo: shows an installed bundle from the outside. It prints the factory and its classes, proves
// that each class's state survives a save and restore into a fresh instance, and renders a
// generated phrase through each class with a setting typical of it into demo/. Bundles of other
// formats given after it render the same phrase with the same settings and say whether each
// class sounds the same, bit for bit. Then it paints the editors and a chart of the crossover
// into demo/ as well, with the effect's own code (no host or X server needed).
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/text/text.h"
#include "tools/render/pictures.h"
#include "tools/render/render.h"

namespace {

using namespace nuvrel;

constexpr double demoRate = 48000;
constexpr int32_t demoBlock = 256;
constexpr double demoSeconds = 6;

struct Look {
  const char* className;
  const char* program;  // empty: none
  std::vector<render::Setting> settings;
  std::vector<render::AutomationPoint> automation;
};

// The phrase changes chord every 1.5 s; the main class follows each chord with its crossover.
std::vector<Look> looks() {
  return {
      {"Tarnwick",
       "Preset 1",
       {{"Frequency", "220"}, {"Order", "4"}, {"Low Distortion", "70"}, {"High Distortion", "25"}},
       {{1.5, "Frequency", "330", 1}, {3.0, "Frequency", "500", 2}, {4.5, "Frequency", "800", 3}}},
      {"Tarnwick (Host Controls)",
       "Preset 2",
       {{"Frequency", "1500"}, {"Order", "8"}, {"Low Distortion", "10"}, {"High Distortion", "90"}},
       {}},
      {"Feldspan",
       "",
       {{"Crossover Frequency", "300"}, {"Crossover Order", "6"}, {"Low Distortion", "100"},
        {"High Distortion", "40"}},
       {}},
  };
}

std::string slug(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!out.empty() && out.back() != '-') {
      out += '-';
    }
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out.empty() ? "class" : out;
}

std::string describe(const Look& look) {
  std::string out;
  if (look.program[0] != '\0') out = text::Sprintf("program %s", text::Quote(look.program).c_str());
  for (const auto& s : look.settings) {
    if (!out.empty()) out += ", ";
    out += s.parameter + "=" + s.value;
  }
  if (!look.automation.empty()) out += text::Sprintf(", %zu automated changes", look.automation.size());
  return out;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "demo: %s\n", message.c_str());
  return 1;
}

render::Result<std::unique_ptr<render::Plugin>> configured(const render::Bundle& bundle, const Look& look) {
  auto plugin = bundle.Create(look.className);
  if (!plugin) return plugin;
  if (look.program[0] != '\0') {
    if (auto err = (*plugin)->SelectProgram(look.program)) return errors::Fail(err);
  }
  for (const auto& s : look.settings) {
    if (auto err = (*plugin)->Set(s)) return errors::Fail(err);
  }
  return plugin;
}

const Look* lookOf(const std::vector<Look>& all, const char* className) {
  for (const auto& l : all) {
    if (std::string(l.className) == className) return &l;
  }
  return nullptr;
}

// The editor at its defaults, Feldspan's editor and Tarnwick's curves as the phrase starts.
int pictures(const std::vector<Look>& all) {
  struct Picture {
    std::string path;
    const char* className;
    const Look* look;  // none: the defaults
    bool chart;
  };
  const Picture pictures[] = {
      {"demo/editor.png", "Tarnwick", nullptr, false},
      {"demo/feldspan.png", "Feldspan", lookOf(all, "Feldspan"), false},
      {"demo/response.png", "Tarnwick", lookOf(all, "Tarnwick"), true},
  };
  for (const auto& pic : pictures) {
    auto plugin = render::LocalPlugin::Create(pic.className);
    if (!plugin) return fail(plugin.error().Text());
    if (pic.look) {
      for (const auto& s : pic.look->settings) {
        if (auto err = (*plugin)->Set(s)) return fail(err.Text());
      }
    }
    auto img = pic.chart ? (*plugin)->Plot({}) : (*plugin)->Screenshot({});
    if (!img) return fail(img.error().Text());
    if (auto err = render::WritePicture(pic.path, *img)) return fail(err.Text());
    std::string what = pic.chart ? "crossover and saturation chart" : "editor";
    std::string settings = "at its defaults";
    if (pic.look) {
      settings.clear();
      for (const auto& s : pic.look->settings) settings += (settings.empty() ? "" : ", ") + s.parameter + "=" + s.value;
    }
    std::printf("%s: %dx%d pixels, the %s %s (%s)\n", pic.path.c_str(), img->Width, img->Height,
                text::Quote(pic.className).c_str(), what.c_str(), settings.c_str());
  }
  return 0;
}

// A look through one bundle: configured, its state round trip checked, rendered.
render::Result<render::Audio> renderLook(const render::Bundle& bundle, const Look& look, const render::Audio& phrase,
                                         size_t* stateBytes, size_t* parameters) {
  auto plugin = configured(bundle, look);
  if (!plugin) return errors::Fail(plugin.error());
  auto saved = (*plugin)->SaveState();
  if (!saved) return errors::Fail(saved.error());
  if (auto err = render::StateRoundTrip(bundle, **plugin)) return errors::Fail(err);
  *stateBytes = saved->size();
  *parameters = (*plugin)->Parameters().size();
  render::RenderOptions options;
  options.rate = demoRate;
  options.blockSize = demoBlock;
  options.automation = look.automation;
  return (*plugin)->Render(phrase, options);
}

int run(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: demo BUNDLE [OTHER_BUNDLE ...]\n(writes demo/<class>.wav in the current directory; each other "
                 "bundle, of another format, renders the same and is compared)\n");
    return 2;
  }
  std::vector<std::shared_ptr<render::Bundle>> bundles;
  for (int i = 1; i < argc; ++i) {
    auto bundle = render::Bundle::Open(argv[i]);
    if (!bundle) return fail(bundle.error().Text());
    auto factory = (*bundle)->Describe();
    if (!factory) return fail(factory.error().Text());
    std::printf("%s: %s", argv[i], factory->c_str());
    bundles.push_back(*bundle);
  }
  const render::Bundle& first = *bundles.front();

  std::error_code ec;
  std::filesystem::create_directories("demo", ec);
  if (ec) return fail("create demo/: " + ec.message());

  const render::Audio phrase = render::DemoPhrase(demoRate, demoSeconds);
  const auto in = render::Measure(phrase);
  std::printf("phrase: %.1f s of bass and chords at %s Hz, peak %.1f dBFS, RMS %.1f dBFS\n", demoSeconds,
              text::FormatFloat(demoRate).c_str(), in.peakDb, in.rmsDb);

  const std::vector<Look> all = looks();
  int differing = 0;
  for (const auto& look : all) {
    const std::string cls = text::Quote(look.className);
    size_t stateBytes = 0, parameters = 0;
    auto out = renderLook(first, look, phrase, &stateBytes, &parameters);
    if (!out) return fail(out.error().Text());
    std::printf("%s: state round trip matched (%zu bytes, %zu parameters)\n", cls.c_str(), stateBytes, parameters);
    const std::string path = "demo/" + slug(look.className) + ".wav";
    if (auto err = render::WriteAudio(path, *out)) return fail(err.Text());
    const auto level = render::Measure(*out);
    std::printf("%s: peak %.1f dBFS, RMS %.1f dBFS (%s: %s)\n", path.c_str(), level.peakDb, level.rmsDb, cls.c_str(),
                describe(look).c_str());

    for (size_t b = 1; b < bundles.size(); ++b) {
      const render::Bundle& other = *bundles[b];
      auto again = renderLook(other, look, phrase, &stateBytes, &parameters);
      if (!again) return fail(again.error().Text());
      const std::string through = text::Sprintf("%s through %s (%s)", cls.c_str(), other.Path().c_str(),
                                                std::string(other.FormatName()).c_str());
      const std::string firstFormat(first.FormatName());
      if (auto at = render::FirstDifference(*again, *out)) {
        ++differing;
        std::printf("%s: state round trip matched; the render differs from the %s render from frame %zu\n",
                    through.c_str(), firstFormat.c_str(), *at);
      } else {
        std::printf("%s: state round trip matched (%zu bytes); the render equals the %s render bit for bit\n",
                    through.c_str(), stateBytes, firstFormat.c_str());
      }
    }
  }
  if (int err = pictures(all)) return err;
  if (differing) return fail(text::Sprintf("%d renders differ between the formats", differing));
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return run(argc, argv); }
