// The bundle's UI binary as an LV2 host drives it, on a private X server: instantiated into the
// host's window, paced by idle calls, turned with the mouse through XTEST, told values through
// port events, scaled by the host's options, reaching the plug-in's own instance, and closed. Its
// frames are held to the offscreen editor's, which is what the VST3 editor paints at the same
// values.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>
#include <xcb/xcb.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/runtime/instance.h"
#include "plugins/tarnwick/editor/offscreen.h"
#include "plugins/tarnwick/engine/processor.h"
#include "tests/lv2/classes.h"
#include "tests/xvfb/suite.h"
#include "tools/lv2host/urids.h"

namespace {

namespace runtime = nuvrel::runtime;

constexpr int editorW = 784;
constexpr int editorH = 320;
constexpr uint32_t freqPort = 4;
// The frequency knob in layout units.
constexpr int freqX = 306, freqY = 189;

using nuvrel::lv2test::feldspanURI;
using nuvrel::lv2test::tarnwickURI;

using Image = std::vector<uint8_t>;

// The plug-in's side: one instance, which takes each port value the way the DSP binary does
// (normalized, then the runtime's change road), and shares itself with the UI the way the DSP
// binary's handle does, as the first member of what the handle points at.
struct dsp {
  explicit dsp(int edition) : instance(std::move(*runtime::Instance::New(tarnwick::NewPlugin(edition)->CreateProcessor()))) {}
  void set(uint32_t port, float plain) {
    const uint32_t id = port - freqPort;
    ASSERT_FALSE(instance->SetParameter(id, instance->Parameters().Get(id)->Normalize(double(plain))));
  }
  tarnwick::processor& effect() { return tarnwick::effectOf(instance->Processor()); }
  // What the VST3 editor paints at these values, as RGBA rows.
  Image picture(const tarnwick::editorPose& pose = {}) {
    auto img = tarnwick::paintEditor(effect(), pose);
    if (!img) return {};
    Image rows;
    for (int y = 0; y < img->Height; y++) rows.insert(rows.end(), img->Row(y), img->Row(y) + 4 * img->Width);
    return rows;
  }

  std::unique_ptr<runtime::Instance> instance;
  struct {
    runtime::Instance* instance;
  } handle{instance.get()};
};

// Pixels whose colour differs; both images of the same size.
int differing(const Image& a, const Image& b) {
  if (a.size() != b.size() || a.empty()) return -1;
  int n = 0;
  for (size_t i = 0; i < a.size(); i += 4) n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
  return n;
}

struct hostOptions {
  bool instanceAccess = false;
  float scale = 0;  // 0: no scale factor among the options
  bool map = true;
  int resizeAnswer = 0;
};

// The host's side of one open UI: its features, and what the UI told it, in order.
struct session {
  hostOptions opts;
  std::vector<std::string> calls;  // "touch 4 on", "write 4", "size 784 320"
  std::vector<std::pair<uint32_t, float>> writes;

  nuvrel::lv2host::URIDs ids;
  LV2UI_Resize resize{this, resized};
  LV2UI_Touch touch{this, touched};
  float scale = 0;
  LV2_Options_Option options[2]{};
  std::vector<LV2_Feature> features;
  std::vector<const LV2_Feature*> list;

  const LV2UI_Descriptor* d = nullptr;
  LV2UI_Handle ui = nullptr;
  xcb_window_t parent = 0;
  xcb_window_t widget = 0;
  int width = editorW, height = editorH;

  static int resized(LV2UI_Feature_Handle h, int w, int hh) {
    auto* s = static_cast<session*>(h);
    s->calls.push_back("size " + std::to_string(w) + " " + std::to_string(hh));
    return s->opts.resizeAnswer;
  }
  static void touched(LV2UI_Feature_Handle h, uint32_t port, bool grabbed) {
    static_cast<session*>(h)->calls.push_back("touch " + std::to_string(port) + (grabbed ? " on" : " off"));
  }
  static void written(LV2UI_Controller c, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer) {
    auto* s = static_cast<session*>(c);
    s->calls.push_back("write " + std::to_string(port));
    ASSERT_EQ(size, sizeof(float));
    ASSERT_EQ(protocol, 0u);
    s->writes.emplace_back(port, *static_cast<const float*>(buffer));
  }

  void buildFeatures(void* instance) {
    features.push_back({LV2_UI__parent, reinterpret_cast<void*>(uintptr_t(parent))});
    features.push_back({LV2_UI__resize, &resize});
    features.push_back({LV2_UI__touch, &touch});
    features.push_back({LV2_UI__idleInterface, nullptr});
    if (opts.map) features.push_back({LV2_URID__map, ids.MapFeature()});
    if (opts.scale != 0) {
      scale = opts.scale;
      options[0] = {LV2_OPTIONS_INSTANCE, 0, ids.Map(LV2_UI__scaleFactor), sizeof(float),
                    ids.Map(LV2_ATOM__Float), &scale};
      features.push_back({LV2_OPTIONS__options, options});
    }
    if (instance) features.push_back({LV2_INSTANCE_ACCESS_URI, instance});
    for (const LV2_Feature& f : features) list.push_back(&f);
    list.push_back(nullptr);
  }
};

class LV2UITest : public nuvrel::xvfb::HostSuite {
 protected:
  static void SetUpTestSuite() {
    if (!startServer({1400, 800, 24})) return;
    lib = dlopen(NUVREL_LV2_BUNDLE "/TarnwickUI.so", RTLD_NOW | RTLD_LOCAL);
    if (lib) entry = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(lib, "lv2ui_descriptor"));
  }
  static void TearDownTestSuite() {
    if (lib) dlclose(lib);
    lib = nullptr;
    HostSuite::TearDownTestSuite();
  }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(HostSuite::SetUp());
    ASSERT_NE(entry, nullptr) << dlerror();
    connectHost(1400, 800);
    // No UI has the pointer to begin with.
    fake(XCB_MOTION_NOTIFY, 0, 1390, 790);
  }

  // Instantiates the UI at index for the plug-in, in a new host window; none when it declines.
  void open(session& s, uint32_t index, const std::string& pluginURI, dsp* instance = nullptr) {
    s.parent = host->CreateWindow(s.width, s.height);
    ASSERT_NE(s.parent, 0u);
    s.buildFeatures(instance && s.opts.instanceAccess ? &instance->handle : nullptr);
    s.d = entry(index);
    ASSERT_NE(s.d, nullptr);
    LV2UI_Widget widget = nullptr;
    s.ui = s.d->instantiate(s.d, pluginURI.c_str(), NUVREL_LV2_BUNDLE "/", session::written, &s, &widget, s.list.data());
    if (!s.ui) return;
    s.widget = xcb_window_t(reinterpret_cast<uintptr_t>(widget));
    idle(s, 2);
  }

  void close(session& s) {
    if (s.ui) s.d->cleanup(s.ui);
    s.ui = nullptr;
    host->DestroyWindow(s.parent);
    host->Sync();
  }

  // Host run-loop turns: the server handles what was sent, then the UI's idle call.
  void idle(session& s, int n = 1, int want = 0) {
    auto* iface = static_cast<const LV2UI_Idle_Interface*>(s.d->extension_data(LV2_UI__idleInterface));
    ASSERT_NE(iface, nullptr);
    for (int i = 0; i < n; i++) {
      host->Sync();
      ASSERT_EQ(iface->idle(s.ui), want);
    }
    host->Sync();
  }

  void portEvent(session& s, uint32_t port, float value) { s.d->port_event(s.ui, port, sizeof value, 0, &value); }

  void fake(uint8_t type, uint8_t detail, int x, int y) { host->FakeInput(type, detail, x, y); }
  // A point of the UI's window on the screen.
  std::pair<int, int> onScreen(const session& s, int x, int y) {
    return host->Translate(s.widget, x, y).value_or(std::pair{0, 0});
  }
  void click(session& s, int x, int y) {
    auto [rx, ry] = onScreen(s, x, y);
    fake(XCB_MOTION_NOTIFY, 0, rx, ry);
    idle(s);
    fake(XCB_BUTTON_PRESS, 1, rx, ry);
    fake(XCB_BUTTON_RELEASE, 1, rx, ry);
    idle(s);
  }

  Image shot(const session& s) { return host->Pixels(s.widget, s.width, s.height); }
  std::pair<int, int> geometry(xcb_window_t w) { return host->Size(w).value_or(std::pair{0, 0}); }

  static inline void* lib = nullptr;
  static inline LV2UI_DescriptorFunction entry = nullptr;
};

TEST_F(LV2UITest, OnlyTheEditionsWithAnEditorHaveUIs) {
  ASSERT_NE(entry(0), nullptr);
  ASSERT_NE(entry(1), nullptr);
  EXPECT_EQ(std::string(entry(0)->URI), std::string(tarnwickURI) + "#ui");
  EXPECT_EQ(std::string(entry(1)->URI), std::string(feldspanURI) + "#ui");
  EXPECT_EQ(entry(2), nullptr);
  EXPECT_NE(entry(0)->extension_data(LV2_UI__idleInterface), nullptr);
  EXPECT_NE(entry(0)->extension_data(LV2_UI__resize), nullptr);
  EXPECT_EQ(entry(0)->extension_data(LV2_UI__showInterface), nullptr);

  // A UI asked for another plug-in, or for no window to embed into, declines.
  session other;
  ASSERT_NO_FATAL_FAILURE(open(other, 0, feldspanURI));
  EXPECT_EQ(other.ui, nullptr);
  close(other);
  session orphan;
  orphan.parent = 0;
  orphan.buildFeatures(nullptr);
  orphan.list.erase(orphan.list.begin());  // ui:parent
  LV2UI_Widget widget = nullptr;
  EXPECT_EQ(entry(0)->instantiate(entry(0), tarnwickURI, NUVREL_LV2_BUNDLE "/", session::written, &orphan,
                                  &widget, orphan.list.data()),
            nullptr);
}

TEST_F(LV2UITest, PortValuesShowAsTheVST3EditorShowsThem) {
  struct value {
    uint32_t port;
    float plain;
  };
  struct shown {
    const char* what;
    int edition;
    uint32_t index;
    std::string uri;
    std::vector<value> values;
  } cases[] = {
      {"Tarnwick at its defaults", tarnwick::archiveEditor, 0, tarnwickURI, {{4, 1000}, {5, 2}, {6, 10}, {7, 10}}},
      {"Tarnwick turned", tarnwick::archiveEditor, 0, tarnwickURI, {{4, 440}, {5, 7.4f}, {6, 35}, {7, 80}}},
      {"Feldspan untouched", tarnwick::feldspanZIP, 1, feldspanURI, {{4, 20}, {5, 2}, {6, 0}, {7, 0}}},
      {"Feldspan turned", tarnwick::feldspanZIP, 1, feldspanURI, {{4, 2500}, {5, 11}, {6, 0}, {7, 64.5f}}},
  };
  for (const shown& c : cases) {
    SCOPED_TRACE(c.what);
    dsp plugin(c.edition);
    session s;
    ASSERT_NO_FATAL_FAILURE(open(s, c.index, c.uri));
    ASSERT_NE(s.ui, nullptr);
    // The editor's own window, inside the host's, at the editor's size, told to the host.
    EXPECT_EQ(host->Parent(s.widget), s.parent);
    EXPECT_EQ(geometry(s.widget), std::make_pair(editorW, editorH));
    EXPECT_EQ(s.calls, std::vector<std::string>{"size 784 320"});
    for (const value& v : c.values) {
      portEvent(s, v.port, v.plain);
      plugin.set(v.port, v.plain);
    }
    idle(s, 2);
    const Image shown = shot(s);
    EXPECT_EQ(differing(shown, plugin.picture()), 0);

    // What is not a control value changes nothing, and nothing the host said comes back.
    const float nan = std::nanf("");
    const double wide = 1000;
    s.d->port_event(s.ui, freqPort, sizeof nan, 0, &nan);
    s.d->port_event(s.ui, freqPort, sizeof wide, 0, &wide);
    s.d->port_event(s.ui, freqPort, sizeof(float), 1, &c.values[1].plain);
    portEvent(s, 3, 5000);
    portEvent(s, 8, 5000);
    idle(s, 2);
    EXPECT_EQ(differing(shown, shot(s)), 0);
    EXPECT_EQ(s.calls, std::vector<std::string>{"size 784 320"});
    close(s);
  }
}

TEST_F(LV2UITest, ADragReachesThePortBetweenTouches) {
  dsp plugin(tarnwick::archiveEditor);
  session s;
  ASSERT_NO_FATAL_FAILURE(open(s, 0, tarnwickURI));
  ASSERT_NE(s.ui, nullptr);
  s.calls.clear();
  // Up by 100 pixels: half the knob's travel.
  auto [x, y] = onScreen(s, freqX, freqY);
  host->DragUp(x, y, 100, 10, [&] { idle(s); });
  idle(s);

  ASSERT_GE(s.calls.size(), 3u);
  EXPECT_EQ(s.calls.front(), "touch 4 on");
  EXPECT_EQ(s.calls.back(), "touch 4 off");
  for (size_t i = 1; i + 1 < s.calls.size(); i++) EXPECT_EQ(s.calls[i], "write 4") << i;
  float last = 1000;
  for (auto [port, plain] : s.writes) {
    EXPECT_GT(plain, last) << "the frequency goes up with the pointer";
    last = plain;
    plugin.set(port, plain);
  }
  EXPECT_GT(last, 5000.0f);
  // The plug-in, having taken the written values, holds what the editor shows.
  EXPECT_EQ(differing(shot(s), plugin.picture({.focus = tarnwick::frequencyID})), 0);
  close(s);
}

TEST_F(LV2UITest, TheHostsScaleFactorAndSizes) {
  dsp plugin(tarnwick::archiveEditor);
  session s;
  s.opts.scale = 1.5f;
  s.width = 1176;
  s.height = 480;
  ASSERT_NO_FATAL_FAILURE(open(s, 0, tarnwickURI));
  ASSERT_NE(s.ui, nullptr);
  ASSERT_FALSE(s.calls.empty());
  EXPECT_EQ(s.calls.back(), "size 1176 480");
  EXPECT_EQ(geometry(s.widget), std::make_pair(1176, 480));
  EXPECT_EQ(differing(shot(s), plugin.picture({.scale = 1.5})), 0);
  // A fixed-size editor takes only its own size from the host.
  auto* resize = static_cast<const LV2UI_Resize*>(s.d->extension_data(LV2_UI__resize));
  ASSERT_NE(resize, nullptr);
  EXPECT_NE(resize->ui_resize(s.ui, 900, 400), 0);
  EXPECT_EQ(resize->ui_resize(s.ui, 1176, 480), 0);
  idle(s);
  EXPECT_EQ(geometry(s.widget), std::make_pair(1176, 480));
  close(s);

  // A host that refuses the scaled size, gives no map to find the option by, or a scale that is
  // none, gets the design size.
  hostOptions refusing{.scale = 2, .resizeAnswer = 1};
  hostOptions unmapped{.scale = 2, .map = false};
  hostOptions negative{.scale = -2};
  hostOptions huge{.scale = 1e9f};
  for (const hostOptions& o : {refusing, unmapped, negative, huge}) {
    session t;
    t.opts = o;
    ASSERT_NO_FATAL_FAILURE(open(t, 0, tarnwickURI));
    ASSERT_NE(t.ui, nullptr);
    EXPECT_EQ(t.calls.back(), "size 784 320");
    EXPECT_EQ(geometry(t.widget), std::make_pair(editorW, editorH));
    EXPECT_EQ(differing(shot(t), plugin.picture()), 0);
    close(t);
  }
}

TEST_F(LV2UITest, InstanceAccessMarksFeldspansEditedBits) {
  dsp plugin(tarnwick::feldspanZIP);
  const Image untouched = plugin.picture({.focus = tarnwick::frequencyID});
  session s;
  s.opts.instanceAccess = true;
  ASSERT_NO_FATAL_FAILURE(open(s, 1, feldspanURI, &plugin));
  ASSERT_NE(s.ui, nullptr);
  s.calls.clear();
  ASSERT_EQ(plugin.effect().Edited() & (1u << tarnwick::frequencyID), 0u);

  // A double click resets the frequency to the 20 Hz it holds: the port is written what it
  // has, and only the gesture tells the plug-in that the user touched it. (The first press is
  // a gesture that moves nothing.)
  click(s, freqX, freqY);
  click(s, freqX, freqY);
  idle(s, 2);
  EXPECT_EQ(s.calls, (std::vector<std::string>{"touch 4 on", "touch 4 off", "touch 4 on", "write 4", "touch 4 off"}));
  ASSERT_EQ(s.writes.size(), 1u);
  EXPECT_EQ(s.writes[0].second, 20.0f);
  plugin.set(freqPort, s.writes[0].second);
  EXPECT_NE(plugin.effect().Edited() & (1u << tarnwick::frequencyID), 0u);
  // It reads "20 Hz" now, where it read "0 Hz", as the VST3 editor does.
  const Image touched = shot(s);
  EXPECT_EQ(differing(touched, plugin.picture({.focus = tarnwick::frequencyID})), 0);
  EXPECT_GT(differing(touched, untouched), 0);
  close(s);
}

TEST_F(LV2UITest, ClosesWhenItsWindowGoes) {
  // Cleaned up while open: its window goes with it.
  session s;
  ASSERT_NO_FATAL_FAILURE(open(s, 0, tarnwickURI));
  ASSERT_NE(s.ui, nullptr);
  s.d->cleanup(s.ui);
  s.ui = nullptr;
  host->Sync();
  EXPECT_EQ(geometry(s.widget), std::make_pair(0, 0));
  close(s);

  // The host's window destroyed under it: the idle call says the UI has closed, and goes on
  // saying so until the host cleans it up.
  session gone;
  ASSERT_NO_FATAL_FAILURE(open(gone, 1, feldspanURI));
  ASSERT_NE(gone.ui, nullptr);
  host->DestroyWindow(gone.parent);
  idle(gone, 1, 1);
  idle(gone, 1, 1);
  gone.d->cleanup(gone.ui);
  gone.ui = nullptr;
}

}  // namespace
