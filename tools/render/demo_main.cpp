// demo: shows an installed bundle from the outside. It prints the factory and its classes, proves
// that each class's state survives a save and restore into a fresh instance, and renders a
// generated phrase through each class with a setting typical of it into demo/. Then it paints
// the editors and a chart of the crossover into demo/ as well, with the effect's own code (no
// host or X server needed).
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

int run(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: demo BUNDLE\n(writes demo/<class>.wav in the current directory)\n");
    return 2;
  }
  auto bundle = render::Bundle::Open(argv[1]);
  if (!bundle) return fail(bundle.error().Text());
  auto factory = (*bundle)->Describe();
  if (!factory) return fail(factory.error().Text());
  std::printf("%s: %s", argv[1], factory->c_str());

  std::error_code ec;
  std::filesystem::create_directories("demo", ec);
  if (ec) return fail("create demo/: " + ec.message());

  const render::Audio phrase = render::DemoPhrase(demoRate, demoSeconds);
  const auto in = render::Measure(phrase);
  std::printf("phrase: %.1f s of bass and chords at %s Hz, peak %.1f dBFS, RMS %.1f dBFS\n", demoSeconds,
              text::FormatFloat(demoRate).c_str(), in.peakDb, in.rmsDb);

  const std::vector<Look> all = looks();
  for (const auto& look : all) {
    auto plugin = configured(**bundle, look);
    if (!plugin) return fail(plugin.error().Text());
    auto saved = (*plugin)->SaveState();
    if (!saved) return fail(saved.error().Text());
    if (auto err = render::StateRoundTrip(**bundle, **plugin)) return fail(err.Text());
    std::printf("%s: state round trip matched (%zu bytes, %zu parameters)\n", text::Quote(look.className).c_str(),
                saved->size(), (*plugin)->Parameters().size());

    render::RenderOptions options;
    options.rate = demoRate;
    options.blockSize = demoBlock;
    options.automation = look.automation;
    auto out = (*plugin)->Render(phrase, options);
    if (!out) return fail(out.error().Text());
    const std::string path = "demo/" + slug(look.className) + ".wav";
    if (auto err = render::WriteAudio(path, *out)) return fail(err.Text());
    const auto level = render::Measure(*out);
    std::printf("%s: peak %.1f dBFS, RMS %.1f dBFS (%s: %s)\n", path.c_str(), level.peakDb, level.rmsDb,
                text::Quote(look.className).c_str(), describe(look).c_str());
  }
  return pictures(all);
}

}  // namespace

int main(int argc, char** argv) { return run(argc, argv); }
