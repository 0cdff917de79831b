// What a musician does with the product's editor inside a host, played through a real X server:
// the wheel, double clicks, typing values, Escape and Tab from the keyboard, keys the host hands
// over itself, host automation, a content scale factor, host resizes, closing and reopening the
// editor, the legacy edition's untouched controls and an X server that dies under an open editor.
#include <png.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include "tests/vst3/x11_fixture.h"

namespace nuvrel::hosttest {
namespace {

// VST3 virtual key codes the host passes to onKeyDown.
constexpr sb::int16 vkTab = 2;
constexpr sb::int16 vkReturn = 4;
constexpr sb::int16 vkEscape = 6;
constexpr sb::int16 vkUp = 12;

// X keysyms typed through XTEST.
constexpr uint32_t xkTab = 0xff09;
constexpr uint32_t xkReturn = 0xff0d;
constexpr uint32_t xkEscape = 0xff1b;
constexpr uint32_t xkUp = 0xff52;

constexpr int editorW = 784;
constexpr int editorH = 320;

// The frequency knob and its value field in logical units.
constexpr int freqX = 306, freqY = 189, fieldY = 282;
constexpr int orderX = 475, orderY = 189;
constexpr int lowX = 117, lowY = 158;

constexpr double freqDefault = 0.5663833252957886;

using Image = std::vector<uint8_t>;

struct Rect {
  int x, y, w, h;
};

// Everything one open editor is made of, from the host's side.
struct Session {
  std::optional<rh::Instance> instance;
  rh::Ref<rh::ComponentHandler> handler;
  rh::Ref<sb::IPlugView> view;
  rh::Ref<rh::PlugFrame> frame;
  xcb_window_t parent = 0;
  xcb_window_t editor = 0;
  int width = editorW;
  int height = editorH;

  double value(sv::ParamID id) const { return instance->controller->getParamNormalized(id); }
  double plain(sv::ParamID id) const { return instance->controller->normalizedParamToPlain(id, value(id)); }
  size_t count(rh::HandlerCall::Kind k) const { return handler->Count(k); }
};

class EditorE2ETest : public X11ProductTest {
 protected:
  void SetUp() override {
    X11ProductTest::SetUp();
    if (!host) return;
    // Earlier editors took the focus and their windows are gone; keys follow the pointer again.
    xcb_set_input_focus(host->Conn(), XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
    pointerTo(host->Screen().width_in_pixels - 2, host->Screen().height_in_pixels - 2);
  }

  // Opens the class's editor in a new host window and lets it paint.
  static void open(Session& s, const char* className, rh::PlugFrame::Options options = {}) {
    auto inst = module->CreateInstance(className);
    ASSERT_TRUE(inst.has_value());
    s.instance = std::move(*inst);
    s.handler = rh::Make<rh::ComponentHandler>();
    ASSERT_EQ(s.instance->controller->setComponentHandler(s.handler.Get()), sb::kResultOk);
    s.view = s.instance->CreateView();
    ASSERT_TRUE(s.view);
    s.frame = rh::Make<rh::PlugFrame>(options);
    ASSERT_EQ(s.view->setFrame(s.frame.Get()), sb::kResultOk);
    s.parent = host->CreateWindow(s.width, s.height);
    ASSERT_NE(s.parent, 0u);
    attach(s);
  }

  static void attach(Session& s) {
    ASSERT_EQ(s.view->attached(reinterpret_cast<void*>(uintptr_t(s.parent)), sb::kPlatformTypeX11EmbedWindowID),
              sb::kResultOk);
    ASSERT_EQ(s.frame->Timers().size(), 1u);
    tick(s, 3);
    s.editor = child(s.parent);
    ASSERT_NE(s.editor, 0u);
  }

  static void close(Session& s) {
    if (s.view) {
      EXPECT_EQ(s.view->removed(), sb::kResultOk);
    }
    s.view = nullptr;
    if (s.parent != 0) host->DestroyWindow(s.parent);
    s.parent = 0;
    s.instance.reset();
  }

  // One host run-loop turn per tick, after the server has handled everything sent so far.
  static void tick(Session& s, int n = 1) {
    for (int i = 0; i < n; ++i) {
      host->Sync();
      s.frame->Tick();
    }
    host->Sync();
  }


  static std::pair<int, int> geometry(xcb_window_t w) { return host->Size(w).value_or(std::pair{0, 0}); }


  // The editor presents on a connection of its own, so the server may still be copying the last
  // frame in when this client asks; the picture counts once two reads in a row agree.
  static Image shot(const Session& s) {
    Image last = pixels(s.editor, s.width, s.height);
    for (int i = 0; i < 100; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      Image now = pixels(s.editor, s.width, s.height);
      if (now == last) break;
      last = std::move(now);
    }
    return last;
  }


  static void save(const Session& s, const std::string& name) { writePNG(name, shot(s), s.width, s.height); }

  static const uint8_t* at(const Image& img, int width, int x, int y) {
    return &img[(size_t(y) * size_t(width) + size_t(x)) * 4];
  }

  // Pixels of r that differ between a and b.
  static int differing(const Image& a, const Image& b, int width, Rect r) {
    if (a.size() != b.size() || a.empty()) return -1;
    int n = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
      for (int x = r.x; x < r.x + r.w; ++x)
        if (std::memcmp(at(a, width, x, y), at(b, width, x, y), 3) != 0) ++n;
    return n;
  }

  static bool near(const uint8_t* p, int r, int g, int b, int tolerance) {
    return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
  }

  static int countNear(const Image& img, int width, Rect r, int cr, int cg, int cb, int tolerance) {
    int n = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
      for (int x = r.x; x < r.x + r.w; ++x)
        if (near(at(img, width, x, y), cr, cg, cb, tolerance)) ++n;
    return n;
  }

  // Columns of r holding lettering ink: the readouts are near-black on cream paper.
  static int inkColumns(const Image& img, int width, Rect r) {
    int n = 0;
    for (int x = r.x; x < r.x + r.w; ++x) {
      for (int y = r.y; y < r.y + r.h; ++y) {
        const uint8_t* p = at(img, width, x, y);
        if (p[0] + p[1] + p[2] < 160) {
          ++n;
          break;
        }
      }
    }
    return n;
  }

  // A knob's whole part: the knob, its pointer, focus ring and readout.
  static Rect knobPart(int x, int y, int r) { return {x - 83, y - r - 6, 166, 300 - (y - r - 6)}; }
  static Rect fieldRect(int x = freqX) { return {x - 48, fieldY - 10, 96, 20}; }

  // Root coordinates of a point of the editor's window.
  static std::pair<int, int> onScreen(const Session& s, int x, int y) {
    return host->Translate(s.editor, x, y).value_or(std::pair{-1, -1});
  }

  static void pointerTo(int x, int y) { fake(XCB_MOTION_NOTIFY, 0, x, y); }

  static void hover(Session& s, int x, int y) {
    auto [rx, ry] = onScreen(s, x, y);
    pointerTo(rx, ry);
    tick(s);
  }

  static void button(Session& s, uint8_t b, int x, int y) {
    hover(s, x, y);
    fake(XCB_BUTTON_PRESS, b);
    tick(s);
    fake(XCB_BUTTON_RELEASE, b);
    tick(s);
  }

  static uint8_t keycode(uint32_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(host->Conn());
    const uint8_t first = setup->min_keycode;
    const uint8_t count = uint8_t(setup->max_keycode - setup->min_keycode + 1);
    auto* map = xcb_get_keyboard_mapping_reply(host->Conn(), xcb_get_keyboard_mapping(host->Conn(), first, count),
                                               nullptr);
    if (!map) return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
    uint8_t found = 0;
    for (int i = 0; i < count && found == 0; ++i)
      if (syms[i * map->keysyms_per_keycode] == keysym) found = uint8_t(first + i);
    free(map);
    return found;
  }

  // A key pressed and let go on the real keyboard.
  static void key(Session& s, uint32_t keysym) {
    const uint8_t code = keycode(keysym);
    ASSERT_NE(code, 0) << "no keycode for keysym " << keysym;
    fake(XCB_KEY_PRESS, code);
    fake(XCB_KEY_RELEASE, code);
    tick(s);
  }

  static void type(Session& s, const std::string& text) {
    for (char c : text) {
      key(s, uint32_t(uint8_t(c)));
      if (testing::Test::HasFatalFailure()) return;
    }
  }

  // Where the keyboard's keys go now.
  static xcb_window_t focus() {
    auto* f = xcb_get_input_focus_reply(host->Conn(), xcb_get_input_focus(host->Conn()), nullptr);
    const xcb_window_t w = f ? f->focus : XCB_NONE;
    free(f);
    return w;
  }

  // The host's window holds the focus and takes key presses for its own key bindings.
  static void hostTakesKeys(Session& s, xcb_window_t focusWindow) {
    const uint32_t keys = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE;
    xcb_change_window_attributes(host->Conn(), s.parent, XCB_CW_EVENT_MASK, &keys);
    xcb_set_input_focus(host->Conn(), XCB_INPUT_FOCUS_PARENT, focusWindow, XCB_CURRENT_TIME);
    tick(s);
    hostKeyEvents();
  }

  // The key events the host's windows received since the last look, its bindings' share.
  static int hostKeyEvents() {
    host->Sync();
    int n = 0;
    while (xcb_generic_event_t* ev = xcb_poll_for_event(host->Conn())) {
      const uint8_t type = ev->response_type & 0x7F;
      if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) ++n;
      free(ev);
    }
    return n;
  }

  // An XEmbed message from the host's embedder to the editor's window.
  static void embedderSays(const Session& s, uint32_t code, uint32_t detail = 0) {
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = s.editor;
    ev.type = xvfb::Atom(host->Conn(), "_XEMBED");
    ev.data.data32[0] = XCB_CURRENT_TIME;
    ev.data.data32[1] = code;
    ev.data.data32[3] = detail;
    xcb_send_event(host->Conn(), 0, s.editor, 0, reinterpret_cast<const char*>(&ev));
    host->Sync();
  }

  static bool entryOpen(const Session& s, int x = freqX) {
    return countNear(shot(s), editorW, fieldRect(x), 50, 50, 54, 6) > 600;
  }
};

// The cream focus ring sits 3 units outside the knob's radius.
bool ringAround(const Image& img, int x, int y, int r) {
  const int d = r + 3;
  const std::pair<int, int> points[] = {{x, y - d}, {x - d, y}, {x + d, y}};
  for (auto [px, py] : points) {
    const uint8_t* p = &img[(size_t(py) * editorW + size_t(px)) * 4];
    if (std::abs(p[0] - 255) > 40 || std::abs(p[1] - 240) > 40 || std::abs(p[2] - 217) > 40) return false;
  }
  return true;
}

TEST_F(EditorE2ETest, OneWheelNotchIsOneStep) {
  Session s;
  ASSERT_NO_FATAL_FAILURE(open(s, "Tarnwick"));
  const Image before = shot(s);

  // The frequency knob is continuous: a notch is 1 % of its range.
  const double f0 = s.value(0);
  button(s, 4, freqX, freqY);
  EXPECT_NEAR(s.value(0), f0 + 0.01, 1e-6);
  EXPECT_EQ(s.count(rh::HandlerCall::Kind::BeginEdit), 1u);
  EXPECT_EQ(s.count(rh::HandlerCall::Kind::PerformEdit), 1u);
  EXPECT_EQ(s.count(rh::HandlerCall::Kind::EndEdit), 1u);
  auto calls = s.handler->Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].kind, rh::HandlerCall::Kind::BeginEdit);
  EXPECT_EQ(calls[1].kind, rh::HandlerCall::Kind::PerformEdit);
  EXPECT_EQ(calls[2].kind, rh::HandlerCall::Kind::EndEdit);
  EXPECT_EQ(calls[1].id, 0u);
  EXPECT_NEAR(calls[1].value, f0 + 0.01, 1e-6);
  const Image turned = shot(s);
  writePNG("e2e_wheel_frequency.png", turned, editorW, editorH);
  EXPECT_GT(differing(before, turned, editorW, knobPart(freqX, freqY, 40)), 0) << "the knob did not repaint";

  // The order knob snaps to whole orders: a notch is one order.
  s.handler->ClearCalls();
  button(s, 4, orderX, orderY);
  EXPECT_NEAR(s.plain(1), 3.0, 1e-4);
  EXPECT_EQ(s.count(rh::HandlerCall::Kind::PerformEdit), 1u);
  button(s, 5, orderX, orderY);
  EXPECT_NEAR(s.plain(1), 2.0, 1e-4);
  // At the start of its travel a notch down changes nothing and tells the host nothing.
  s.handler->ClearCalls();
  button(s, 5, orderX, orderY);
  EXPECT_NEAR(s.plain(1), 2.0, 1e-4);
  EXPECT_TRUE(s.handler->Calls().empty());

  // A host that takes the wheel itself hands it over with the pointer still on the knob.
  hover(s, freqX, freqY);
  s.handler->ClearCalls();
  const double f1 = s.value(0);
  EXPECT_EQ(s.view->onWheel(1.0f), sb::kResultOk);
  EXPECT_NEAR(s.value(0), f1 + 0.01, 1e-6);
  EXPECT_EQ(s.count(rh::HandlerCall::Kind::BeginEdit), 1u);
  EXPECT_EQ(s.count(rh::HandlerCall::Kind::EndEdit), 1u);
  close(s);
}

TEST_F(EditorE2ETest, DoubleClickOpensTheEntryAndTypedHertzReachTheHost) {
  Session s;
  ASSERT_NO_FATAL_FAILURE(open(s, "Tarnwick"));
  const Image closed = shot(s);
  EXPECT_LT(countNear(closed, editorW, fieldRect(), 50, 50, 54, 6), 100);

  button(s, 1, freqX, fieldY);
  button(s, 1, freqX, fieldY);
  const Image entry = shot(s);
  writePNG("e2e_entry_open.png", entry, editorW, editorH);
  EXPECT_GT(countNear(entry, editorW, fieldRect(), 50, 50, 54, 6), 600) << "no text entry in the value field";
  EXPECT_TRUE(s.handler->Calls().empty()) << "opening an entry edits nothing";

  ASSERT_NO_FATAL_FAILURE(type(s, "440"));
  const Image typed = shot(s);
  writePNG("e2e_entry_typed.png", typed, editorW, editorH);
  EXPECT_TRUE(s.handler->Calls().empty()) << "typing edits nothing before Return";
  ASSERT_NO_FATAL_FAILURE(key(s, xkReturn));
  EXPECT_NEAR(s.plain(0), 440.0, 0.01);
  EXPECT_EQ(s.count(rh::HandlerCall::Kind::BeginEdit), 1u);
  EXPECT_EQ(s.count(rh::HandlerCall::Kind::PerformEdit), 1u);
  EXPECT_EQ(s.count(rh::HandlerCall::Kind::EndEdit), 1u);
  auto text = s.instance->ParamString(0, s.value(0));
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, "440.00");
  const Image applied = shot(s);
  writePNG("e2e_entry_applied_440.png", applied, editorW, editorH);
  EXPECT_LT(countNear(applied, editorW, fieldRect(), 50, 50, 54, 6), 100) << "the entry stayed open";
  EXPECT_GT(differing(closed, applied, editorW, knobPart(freqX, freqY, 40)), 0);

  // A double click on the knob itself puts it back to its default.
  s.handler->ClearCalls();
  button(s, 1, freqX, freqY);
  button(s, 1, freqX, freqY);
  EXPECT_NEAR(s.value(0), freqDefault, 1e-6);
  EXPECT_EQ(s.count(rh::HandlerCall::Kind::PerformEdit), 1u);
  EXPECT_EQ(s.count(rh::HandlerCall::Kind::BeginEdit), s.count(rh::HandlerCall::Kind::EndEdit));
  const Image reset = shot(s);
  // Only the focus ring tells it apart from the first frame.
  EXPECT_TRUE(ringAround(reset, freqX, freqY, 40));
  close(s);
}

TEST_F(EditorE2ETest, EscapeCancelsAnEntry) {
  Session s;
  ASSERT_NO_FATAL_FAILURE(open(s, "Tarnwick"));
  const double f0 = s.value(0);
  const Image closed = shot(s);
  button(s, 1, freqX, fieldY);
  const Image entry = shot(s);
  EXPECT_GT(countNear(entry, editorW, fieldRect(), 50, 50, 54, 6), 600);
  ASSERT_NO_FATAL_FAILURE(type(s, "99"));
  ASSERT_NO_FATAL_FAILURE(key(s, xkEscape));
  const Image after = shot(s);
  writePNG("e2e_entry_escaped.png", after, editorW, editorH);
  EXPECT_LT(countNear(after, editorW, fieldRect(), 50, 50, 54, 6), 100) << "Escape left the entry open";
  EXPECT_EQ(s.value(0), f0);
  EXPECT_TRUE(s.handler->Calls().empty());
  // The readout is back as it was printed before.
  EXPECT_EQ(differing(closed, after, editorW, fieldRect()), 0);
  // A second Escape with nothing open is not the editor's business.
  ASSERT_NO_FATAL_FAILURE(key(s, xkEscape));
  EXPECT_EQ(s.value(0), f0);
  close(s);
}

TEST_F(EditorE2ETest, TabMovesTheFocusInKnobOrder) {
  Session s;
  ASSERT_NO_FATAL_FAILURE(open(s, "Tarnwick"));
  // Keys follow the pointer onto the editor; nothing has the focus yet.
  hover(s, 392, 305);
  EXPECT_FALSE(ringAround(shot(s), lowX, lowY, 72));
  ASSERT_NO_FATAL_FAILURE(key(s, xkTab));
  const Image first = shot(s);
  writePNG("e2e_tab_low.png", first, editorW, editorH);
  EXPECT_TRUE(ringAround(first, lowX, lowY, 72)) << "Tab did not focus the first knob";
  ASSERT_NO_FATAL_FAILURE(key(s, xkTab));
  const Image second = shot(s);
  writePNG("e2e_tab_frequency.png", second, editorW, editorH);
  EXPECT_FALSE(ringAround(second, lowX, lowY, 72));
  EXPECT_TRUE(ringAround(second, freqX, freqY, 40)) << "Tab did not move on to the frequency knob";
  EXPECT_TRUE(s.handler->Calls().empty());

  // The arrow now turns the focused knob.
  const double f0 = s.value(0);
  ASSERT_NO_FATAL_FAILURE(key(s, xkUp));
  EXPECT_NEAR(s.value(0), f0 + 0.01, 1e-6);
  EXPECT_EQ(s.count(rh::HandlerCall::Kind::PerformEdit), 1u);
  close(s);
}

TEST_F(EditorE2ETest, HostKeysActLikeNativeKeysWithoutArrivingTwice) {
  Session s;
  ASSERT_NO_FATAL_FAILURE(open(s, "Tarnwick"));
  hover(s, 392, 305);

  // A host that keeps the keyboard focus hands every key over itself.
  EXPECT_EQ(s.view->onKeyDown(0, vkTab, 0), sb::kResultOk);
  tick(s);
  EXPECT_TRUE(ringAround(shot(s), lowX, lowY, 72));
  const double l0 = s.value(2);
  EXPECT_EQ(s.view->onKeyDown(0, vkUp, 0), sb::kResultOk);
  EXPECT_NEAR(s.value(2), l0 + 0.01, 1e-6);
  EXPECT_EQ(s.count(rh::HandlerCall::Kind::PerformEdit), 1u);

  EXPECT_EQ(s.view->onKeyDown(0, vkReturn, 0), sb::kResultOk);
  EXPECT_EQ(s.view->onKeyDown(u'5', 0, 0), sb::kResultOk);
  EXPECT_EQ(s.view->onKeyDown(u'0', 0, 0), sb::kResultOk);
  tick(s);
  save(s, "e2e_host_keys_entry.png");
  EXPECT_EQ(s.view->onKeyDown(0, vkReturn, 0), sb::kResultOk);
  EXPECT_NEAR(s.value(2), 0.5, 1e-6);
  EXPECT_EQ(s.count(rh::HandlerCall::Kind::PerformEdit), 2u);
  // Escape through the host cancels like the real key.
  EXPECT_EQ(s.view->onKeyDown(0, vkReturn, 0), sb::kResultOk);
  EXPECT_EQ(s.view->onKeyDown(u'9', 0, 0), sb::kResultOk);
  EXPECT_EQ(s.view->onKeyDown(0, vkEscape, 0), sb::kResultOk);
  EXPECT_NEAR(s.value(2), 0.5, 1e-6);
  EXPECT_EQ(s.count(rh::HandlerCall::Kind::PerformEdit), 2u);
  // Keypad digits arrive as key codes without a character.
  EXPECT_EQ(s.view->onKeyDown(0, vkReturn, 0), sb::kResultOk);
  EXPECT_EQ(s.view->onKeyDown(0, 26, 0), sb::kResultOk);
  EXPECT_EQ(s.view->onKeyDown(0, 29, 0), sb::kResultOk);
  EXPECT_EQ(s.view->onKeyDown(0, vkReturn, 0), sb::kResultOk);
  EXPECT_NEAR(s.value(2), 0.25, 1e-6);
  EXPECT_EQ(s.view->onKeyDown(0, 24 + 5, 0), sb::kResultFalse) << "a digit without an entry is the host's";
  EXPECT_EQ(s.view->onKeyDown(0, 38, 0), sb::kResultFalse);
  EXPECT_EQ(s.view->onKeyDown(0, vkReturn, 0), sb::kResultOk);
  EXPECT_EQ(s.view->onKeyDown(0, 26, 0), sb::kResultOk);
  EXPECT_EQ(s.view->onKeyDown(0, 38, 0), sb::kResultOk);
  EXPECT_EQ(s.view->onKeyDown(0, 29, 0), sb::kResultOk);
  EXPECT_EQ(s.view->onKeyDown(0, vkReturn, 0), sb::kResultOk);
  EXPECT_NEAR(s.value(2), 0.025, 1e-6) << "2.5 typed on the keypad";
  ASSERT_EQ(s.instance->controller->setParamNormalized(2, 0.5), sb::kResultOk);
  tick(s);
  // Key releases and keys the editor has no use for go back to the host.
  EXPECT_EQ(s.view->onKeyUp(0, vkUp, 0), sb::kResultFalse);
  EXPECT_EQ(s.view->onKeyDown(u' ', 7, 0), sb::kResultFalse);
  s.handler->ClearCalls();
  EXPECT_EQ(s.view->onKeyDown(u'a', 0, 8), sb::kResultFalse) << "control shortcuts are the host's";
  EXPECT_TRUE(s.handler->Calls().empty());

  // A press gives the editor's window the keyboard focus; from then on the window's own keys
  // count and the host's copy of the same key is not applied again.
  button(s, 1, lowX, lowY);
  s.handler->ClearCalls();
  ASSERT_NO_FATAL_FAILURE(key(s, xkUp));
  EXPECT_NEAR(s.value(2), 0.51, 1e-6);
  EXPECT_EQ(s.view->onKeyDown(0, vkUp, 0), sb::kResultFalse);
  tick(s);
  EXPECT_NEAR(s.value(2), 0.51, 1e-6);
  EXPECT_EQ(s.count(rh::HandlerCall::Kind::PerformEdit), 1u);

  // Once the host takes the focus back, its keys count again.
  xcb_set_input_focus(host->Conn(), XCB_INPUT_FOCUS_POINTER_ROOT, s.parent, XCB_CURRENT_TIME);
  tick(s, 2);
  EXPECT_EQ(s.view->onKeyDown(0, vkTab, 0), sb::kResultOk);
  EXPECT_EQ(s.view->onKeyDown(0, vkUp, 0), sb::kResultOk);
  EXPECT_NEAR(s.value(2), 0.52, 1e-6);
  close(s);
}

// A host whose window keeps the focus and carries out its key bindings before the editor sees
// a key: while a text entry is open the editor has the keyboard to itself, and gives it back.
TEST_F(EditorE2ETest, TypedValuesGetPastTheHostsKeyBindings) {
  Session s;
  ASSERT_NO_FATAL_FAILURE(open(s, "Tarnwick"));
  hostTakesKeys(s, s.parent);

  button(s, 1, freqX, fieldY);
  ASSERT_TRUE(entryOpen(s));
  EXPECT_EQ(focus(), s.editor);
  // "." and Return are among the keys such a host binds.
  ASSERT_NO_FATAL_FAILURE(type(s, "2.5k"));
  ASSERT_NO_FATAL_FAILURE(key(s, xkReturn));
  EXPECT_NEAR(s.plain(0), 2500.0, 0.5);
  EXPECT_EQ(s.count(rh::HandlerCall::Kind::PerformEdit), 1u);
  EXPECT_FALSE(entryOpen(s));
  EXPECT_EQ(hostKeyEvents(), 0) << "keys typed into the entry reached the host";
  EXPECT_EQ(focus(), s.parent) << "the focus did not go back";

  // An entry closed by a press elsewhere, or cancelled, gives the focus back as well.
  for (auto close : {std::function<void()>([&] { button(s, 1, 392, 40); }),
                     std::function<void()>([&] { key(s, xkEscape); })}) {
    button(s, 1, freqX, fieldY);
    ASSERT_TRUE(entryOpen(s));
    EXPECT_EQ(focus(), s.editor);
    close();
    EXPECT_FALSE(entryOpen(s));
    EXPECT_EQ(focus(), s.parent);
  }
  // A press on another readout applies the open entry and opens that one, which keeps the
  // keyboard until it closes in turn.
  button(s, 1, freqX, fieldY);
  ASSERT_NO_FATAL_FAILURE(type(s, "440"));
  button(s, 1, orderX, fieldY);
  ASSERT_TRUE(entryOpen(s, orderX));
  EXPECT_NEAR(s.plain(0), 440.0, 0.01);
  ASSERT_NO_FATAL_FAILURE(type(s, "7"));
  ASSERT_NO_FATAL_FAILURE(key(s, xkReturn));
  EXPECT_NEAR(s.plain(1), 7.0, 1e-4);
  EXPECT_EQ(focus(), s.parent);
  EXPECT_EQ(hostKeyEvents(), 0);
  // Without an entry, keys the editor does not use reach the host as before.
  ASSERT_NO_FATAL_FAILURE(key(s, xkEscape));
  EXPECT_EQ(hostKeyEvents(), 2);
  close(s);
}

// An XEmbed embedder, whose toplevel keeps the focus on a focus window of its own, as toolkits
// do: taking the focus makes it say the toplevel lost it, which must not close the entry, and the
// focus goes back to that focus window however the entry closes.
TEST_F(EditorE2ETest, TypedValuesWithAnXEmbedEmbedder) {
  constexpr uint32_t embeddedNotify = 0, windowActivate = 1, windowDeactivate = 2, focusIn = 4, focusOut = 5;
  Session s;
  ASSERT_NO_FATAL_FAILURE(open(s, "Tarnwick"));
  const xcb_window_t keeper = xcb_generate_id(host->Conn());
  xcb_create_window(host->Conn(), 0, keeper, s.parent, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_map_window(host->Conn(), keeper);
  embedderSays(s, embeddedNotify, s.parent);
  hostTakesKeys(s, keeper);
  embedderSays(s, windowActivate);
  embedderSays(s, focusIn);
  tick(s);

  for (bool detach : {false, true}) {
    button(s, 1, freqX, fieldY);
    EXPECT_EQ(focus(), s.editor) << "the focus was asked of the embedder instead of taken";
    // The embedder's toplevel saw its focus go and says so.
    embedderSays(s, focusOut);
    embedderSays(s, windowDeactivate);
    tick(s);
    ASSERT_TRUE(entryOpen(s)) << "the embedder's word closed the entry";
    if (!detach) {
      ASSERT_NO_FATAL_FAILURE(type(s, "2.5k"));
      ASSERT_NO_FATAL_FAILURE(key(s, xkReturn));
      EXPECT_NEAR(s.plain(0), 2500.0, 0.5);
      EXPECT_EQ(focus(), keeper);
      // The toplevel has the focus again and says so; nothing changes.
      embedderSays(s, windowActivate);
      embedderSays(s, focusIn);
      tick(s);
      EXPECT_FALSE(entryOpen(s));
    } else {
      // The host closes the editor while the entry is open.
      ASSERT_NO_FATAL_FAILURE(type(s, "7"));
      EXPECT_EQ(s.view->removed(), sb::kResultOk);
      EXPECT_EQ(focus(), keeper) << "the focus reverted to the parent instead of going back";
      EXPECT_NEAR(s.plain(0), 2500.0, 0.5) << "a dropped entry was applied";
    }
  }
  EXPECT_EQ(hostKeyEvents(), 0);
  s.view = nullptr;
  close(s);
}

TEST_F(EditorE2ETest, LosingTheFocusAppliesAnOpenEntry) {
  Session s;
  ASSERT_NO_FATAL_FAILURE(open(s, "Tarnwick"));
  button(s, 1, freqX, fieldY);
  ASSERT_NO_FATAL_FAILURE(type(s, "2"));
  ASSERT_NO_FATAL_FAILURE(key(s, 0x2e));
  ASSERT_NO_FATAL_FAILURE(type(s, "5k"));
  EXPECT_TRUE(s.handler->Calls().empty());
  // The host activates another of its windows.
  xcb_set_input_focus(host->Conn(), XCB_INPUT_FOCUS_POINTER_ROOT, s.parent, XCB_CURRENT_TIME);
  tick(s, 2);
  EXPECT_NEAR(s.plain(0), 2500.0, 0.5);
  EXPECT_EQ(s.count(rh::HandlerCall::Kind::PerformEdit), 1u);
  const Image after = shot(s);
  writePNG("e2e_focus_out_applied.png", after, editorW, editorH);
  EXPECT_LT(countNear(after, editorW, fieldRect(), 50, 50, 54, 6), 100);
  close(s);
}

TEST_F(EditorE2ETest, AutomationRepaintsTheKnobAtTheNextTick) {
  Session s;
  ASSERT_NO_FATAL_FAILURE(open(s, "Tarnwick"));
  const Image before = shot(s);
  ASSERT_EQ(s.instance->controller->setParamNormalized(0, 0.9), sb::kResultOk);
  host->Sync();
  EXPECT_EQ(differing(before, shot(s), editorW, {0, 0, editorW, editorH}), 0) << "painted outside the run loop";
  tick(s);
  const Image after = shot(s);
  writePNG("e2e_automation.png", after, editorW, editorH);
  EXPECT_GT(differing(before, after, editorW, knobPart(freqX, freqY, 40)), 50);
  EXPECT_EQ(differing(before, after, editorW, knobPart(lowX, lowY, 72)), 0);
  EXPECT_EQ(differing(before, after, editorW, knobPart(orderX, orderY, 40)), 0);
  EXPECT_EQ(differing(before, after, editorW, knobPart(665, 158, 72)), 0);
  EXPECT_TRUE(s.handler->Calls().empty()) << "the host's own change came back as an edit";
  // Nothing changes, nothing moves.
  tick(s, 3);
  EXPECT_EQ(differing(after, shot(s), editorW, {0, 0, editorW, editorH}), 0);
  close(s);
}

TEST_F(EditorE2ETest, ContentScaleOneAndAHalf) {
  Session s;
  ASSERT_NO_FATAL_FAILURE(open(s, "Tarnwick", {.callOnSize = true}));
  const Image one = shot(s);
  auto scale = s.view.Query<sb::IPlugViewContentScaleSupport>();
  ASSERT_TRUE(scale);
  ASSERT_EQ(scale->setContentScaleFactor(1.5f), sb::kResultOk);
  ASSERT_FALSE(s.frame->Resizes().empty());
  const sb::ViewRect asked = s.frame->Resizes().back();
  EXPECT_EQ(asked.right - asked.left, 1176);
  EXPECT_EQ(asked.bottom - asked.top, 480);
  sb::ViewRect size{};
  ASSERT_EQ(s.view->getSize(&size), sb::kResultOk);
  EXPECT_EQ(size.right - size.left, 1176);
  EXPECT_EQ(size.bottom - size.top, 480);

  // The host grows its window to the size it granted.
  const uint32_t grown[] = {1176, 480};
  xcb_configure_window(host->Conn(), s.parent, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, grown);
  s.width = 1176;
  s.height = 480;
  tick(s, 2);
  EXPECT_EQ(geometry(s.editor), std::make_pair(1176, 480));
  const Image big = shot(s);
  ASSERT_EQ(big.size(), size_t(1176 * 480 * 4));
  writePNG("e2e_scale_1_5.png", big, 1176, 480);
  const uint8_t* sky = at(big, 1176, 588, 60);
  EXPECT_GT(int(sky[0]), int(sky[2]) + 60);
  // The same picture, only larger: corresponding points match on average.
  long total = 0, samples = 0;
  for (int y = 4; y < editorH - 4; y += 6)
    for (int x = 4; x < editorW - 4; x += 6) {
      const uint8_t* a = at(one, editorW, x, y);
      const uint8_t* b = at(big, 1176, int(std::lround(x * 1.5)), int(std::lround(y * 1.5)));
      total += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
      ++samples;
    }
  EXPECT_LT(double(total) / double(samples) / 3.0, 20.0);
  // The bottom right corner is painted too, not left black.
  const uint8_t* corner = at(big, 1176, 1100, 440);
  EXPECT_GT(corner[0] + corner[1] + corner[2], 60);

  // Pointer positions are mapped back to the layout: the wheel over the scaled knob turns it.
  const double f0 = s.value(0);
  button(s, 4, int(freqX * 1.5), int(freqY * 1.5));
  EXPECT_NEAR(s.value(0), f0 + 0.01, 1e-6);

  // A drag of 150 pixels is 100 layout units at this scale: half the travel, from 1 kHz (travel
  // 0.495) to travel 0.995, about 19.57 kHz; unscaled it would hit the end stop.
  s.handler->ClearCalls();
  ASSERT_EQ(s.instance->controller->setParamNormalized(0, freqDefault), sb::kResultOk);
  tick(s);
  auto [rx, ry] = onScreen(s, int(freqX * 1.5), int(freqY * 1.5));
  host->DragUp(rx, ry, 150, 10, [&] { tick(s); });
  EXPECT_GT(s.plain(0), 19400.0);
  EXPECT_LT(s.plain(0), 19750.0);
  EXPECT_EQ(s.count(rh::HandlerCall::Kind::BeginEdit), 1u);
  EXPECT_EQ(s.count(rh::HandlerCall::Kind::EndEdit), 1u);
  save(s, "e2e_scale_1_5_dragged.png");

  // Back to 1: the view asks for its logical size again.
  ASSERT_EQ(scale->setContentScaleFactor(1.0f), sb::kResultOk);
  EXPECT_EQ(s.frame->Resizes().back().right - s.frame->Resizes().back().left, editorW);
  const uint32_t shrunk[] = {editorW, editorH};
  xcb_configure_window(host->Conn(), s.parent, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, shrunk);
  s.width = editorW;
  s.height = editorH;
  tick(s, 2);
  EXPECT_EQ(geometry(s.editor), std::make_pair(editorW, editorH));
  scale = nullptr;
  close(s);
}

TEST_F(EditorE2ETest, ContentScaleBeforeAttachingIsAskedForAtAttach) {
  Session s;
  auto inst = module->CreateInstance("Tarnwick");
  ASSERT_TRUE(inst.has_value());
  s.instance = std::move(*inst);
  s.handler = rh::Make<rh::ComponentHandler>();
  s.instance->controller->setComponentHandler(s.handler.Get());
  s.view = s.instance->CreateView();
  ASSERT_TRUE(s.view);
  auto scale = s.view.Query<sb::IPlugViewContentScaleSupport>();
  ASSERT_TRUE(scale);
  ASSERT_EQ(scale->setContentScaleFactor(1.5f), sb::kResultOk);
  s.frame = rh::Make<rh::PlugFrame>(rh::PlugFrame::Options{.callOnSize = true});
  ASSERT_EQ(s.view->setFrame(s.frame.Get()), sb::kResultOk);
  s.width = 1176;
  s.height = 480;
  s.parent = host->CreateWindow(s.width, s.height);
  ASSERT_NO_FATAL_FAILURE(attach(s));
  ASSERT_FALSE(s.frame->Resizes().empty());
  EXPECT_EQ(s.frame->Resizes().back().right, 1176);
  EXPECT_EQ(s.frame->Resizes().back().bottom, 480);
  EXPECT_EQ(geometry(s.editor), std::make_pair(1176, 480));
  const Image big = shot(s);
  writePNG("e2e_scale_1_5_at_attach.png", big, 1176, 480);
  const uint8_t* corner = at(big, 1176, 1100, 440);
  EXPECT_GT(corner[0] + corner[1] + corner[2], 60);
  scale = nullptr;
  close(s);
}

TEST_F(EditorE2ETest, ContentScaleRefusedByTheHostKeepsTheSize) {
  Session s;
  ASSERT_NO_FATAL_FAILURE(open(s, "Tarnwick", {.resizeResult = sb::kResultFalse}));
  const Image before = shot(s);
  auto scale = s.view.Query<sb::IPlugViewContentScaleSupport>();
  ASSERT_TRUE(scale);
  EXPECT_EQ(scale->setContentScaleFactor(1.5f), sb::kResultFalse);
  EXPECT_EQ(s.frame->Resizes().size(), 1u);
  tick(s, 2);
  EXPECT_EQ(geometry(s.editor), std::make_pair(editorW, editorH));
  EXPECT_EQ(differing(before, shot(s), editorW, {0, 0, editorW, editorH}), 0);
  // The view still takes its old size from the host.
  sb::ViewRect same{0, 0, editorW, editorH};
  EXPECT_EQ(s.view->onSize(&same), sb::kResultOk);
  sb::ViewRect big{0, 0, 1176, 480};
  EXPECT_EQ(s.view->onSize(&big), sb::kResultFalse);
  scale = nullptr;
  close(s);
}

TEST_F(EditorE2ETest, HostDestroysItsWindowBeforeRemoved) {
  Session s;
  ASSERT_NO_FATAL_FAILURE(open(s, "Tarnwick"));
  host->DestroyWindow(s.parent);
  s.parent = 0;
  tick(s, 3);
  EXPECT_EQ(s.view->onWheel(1.0f), sb::kResultFalse);
  EXPECT_EQ(s.view->removed(), sb::kResultOk);
  EXPECT_TRUE(s.frame->Timers().empty());
  // A new window for the same view.
  s.parent = host->CreateWindow(editorW, editorH);
  ASSERT_NO_FATAL_FAILURE(attach(s));
  save(s, "e2e_new_host_window.png");
  const double f0 = s.value(0);
  button(s, 4, freqX, freqY);
  EXPECT_NEAR(s.value(0), f0 + 0.01, 1e-6);
  close(s);
}

TEST_F(EditorE2ETest, HostResizeFollowsTheViewsAnswers) {
  Session s;
  ASSERT_NO_FATAL_FAILURE(open(s, "Tarnwick"));
  // A fixed-size view: the host learns that it cannot resize it...
  EXPECT_EQ(s.view->canResize(), sb::kResultFalse);
  sb::ViewRect proposal{10, 20, 910, 420};
  EXPECT_EQ(s.view->checkSizeConstraint(&proposal), sb::kResultFalse);
  EXPECT_EQ(proposal.right, 910);
  EXPECT_EQ(proposal.bottom, 420);
  // ...and a host that tries anyway is refused and the editor keeps its size.
  sb::ViewRect other{0, 0, 900, 400};
  EXPECT_EQ(s.view->onSize(&other), sb::kResultFalse);
  sb::ViewRect size{};
  ASSERT_EQ(s.view->getSize(&size), sb::kResultOk);
  EXPECT_EQ(size.right - size.left, editorW);
  EXPECT_EQ(size.bottom - size.top, editorH);
  tick(s);
  EXPECT_EQ(geometry(s.editor), std::make_pair(editorW, editorH));
  // Its own size is always accepted, wherever the host places it.
  sb::ViewRect same{5, 7, 5 + editorW, 7 + editorH};
  EXPECT_EQ(s.view->onSize(&same), sb::kResultOk);
  ASSERT_EQ(s.view->getSize(&size), sb::kResultOk);
  EXPECT_EQ(size.left, 5);
  EXPECT_EQ(size.top, 7);
  tick(s);
  EXPECT_EQ(geometry(s.editor), std::make_pair(editorW, editorH));
  save(s, "e2e_host_resize_refused.png");
  sb::ViewRect bad{10, 10, 10, 300};
  EXPECT_EQ(s.view->onSize(&bad), sb::kInvalidArgument);
  close(s);
}

TEST_F(EditorE2ETest, RemovedAndAttachedAgain) {
  Session s;
  ASSERT_NO_FATAL_FAILURE(open(s, "Tarnwick"));
  const Image first = shot(s);
  EXPECT_EQ(s.view->removed(), sb::kResultOk);
  host->Sync();
  EXPECT_TRUE(s.frame->Timers().empty());
  EXPECT_EQ(child(s.parent), 0u) << "the editor's window outlived removed";
  EXPECT_EQ(s.view->removed(), sb::kResultFalse);
  EXPECT_EQ(s.view->onWheel(1.0f), sb::kResultFalse);
  EXPECT_EQ(s.view->onKeyDown(0, vkTab, 0), sb::kResultFalse);
  EXPECT_EQ(s.frame->Tick(), 0);

  ASSERT_NO_FATAL_FAILURE(attach(s));
  const Image again = shot(s);
  // An entry open when the host closes the editor is dropped, not applied.
  button(s, 1, freqX, fieldY);
  ASSERT_NO_FATAL_FAILURE(type(s, "55"));
  EXPECT_EQ(s.view->removed(), sb::kResultOk);
  EXPECT_TRUE(s.handler->Calls().empty());
  ASSERT_NO_FATAL_FAILURE(attach(s));
  EXPECT_LT(countNear(shot(s), editorW, fieldRect(), 50, 50, 54, 6), 100) << "the entry came back";
  writePNG("e2e_reattached.png", again, editorW, editorH);
  EXPECT_EQ(differing(first, again, editorW, {0, 0, editorW, editorH}), 0);
  const double f0 = s.value(0);
  button(s, 4, freqX, freqY);
  EXPECT_NEAR(s.value(0), f0 + 0.01, 1e-6);
  EXPECT_EQ(s.count(rh::HandlerCall::Kind::BeginEdit), 1u);
  EXPECT_EQ(s.count(rh::HandlerCall::Kind::EndEdit), 1u);

  // Into another host window this time.
  EXPECT_EQ(s.view->removed(), sb::kResultOk);
  host->DestroyWindow(s.parent);
  s.parent = host->CreateWindow(editorW, editorH);
  ASSERT_NO_FATAL_FAILURE(attach(s));
  EXPECT_GT(differing(first, shot(s), editorW, knobPart(freqX, freqY, 40)), 0) << "the turned knob is not shown";
  close(s);
}

TEST_F(EditorE2ETest, FeldspanShowsItsUntouchedControls) {
  Session s;
  ASSERT_NO_FATAL_FAILURE(open(s, "Feldspan"));
  const Image untouched = shot(s);
  writePNG("e2e_feldspan_untouched.png", untouched, editorW, editorH);
  EXPECT_EQ(s.value(0), 0.0);
  auto text = s.instance->ParamString(0, 0.0);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, "0");

  // A host writing back the 20 Hz it holds touches nothing.
  ASSERT_EQ(s.instance->controller->setParamNormalized(0, 0.0), sb::kResultOk);
  tick(s);
  EXPECT_EQ(differing(untouched, shot(s), editorW, Rect{0, 0, editorW, editorH}), 0);

  // The user's reset to the default 20 Hz marks it touched: the readout becomes "20 Hz", the
  // pointer stays.
  button(s, 1, freqX, freqY);
  button(s, 1, freqX, freqY);
  EXPECT_EQ(s.count(rh::HandlerCall::Kind::PerformEdit), 1u);
  EXPECT_EQ(s.value(0), 0.0);
  tick(s);
  const Image touched = shot(s);
  writePNG("e2e_feldspan_touched.png", touched, editorW, editorH);
  const Rect readout{freqX - 48, fieldY - 11, 96, 22};
  const int zero = inkColumns(untouched, editorW, readout);
  const int twenty = inkColumns(touched, editorW, readout);
  EXPECT_GT(zero, 10) << "no readout under the frequency knob";
  EXPECT_GT(twenty, zero + 4) << "\"0 Hz\" should print narrower than \"20 Hz\"";
  EXPECT_GT(differing(untouched, touched, editorW, readout), 0);
  // Inside the focus ring the double click left around the knob.
  const Rect knob{freqX - 24, freqY - 24, 48, 48};
  EXPECT_EQ(differing(untouched, touched, editorW, knob), 0) << "the pointer moved though the value did not";
  EXPECT_EQ(differing(untouched, touched, editorW, knobPart(orderX, orderY, 40)), 0);
  close(s);
}

// Ends the process when the guarded calls do not come back in time.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds limit)
      : thread_([this, limit] {
          std::unique_lock lock(mu_);
          if (!cv_.wait_for(lock, limit, [this] { return done_; })) {
            std::fprintf(stderr, "editor_e2e: the editor hung after the X server died\n");
            std::_Exit(3);
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mu_);
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread thread_;
};

TEST_F(EditorE2ETest, XServerKilledUnderAnOpenEditor) {
  auto doomed = xvfb::Server::Start({.Width = 900, .Height = 400, .Depth = 24});
  ASSERT_TRUE(doomed.has_value());
  (*doomed)->Use();
  auto other = xvfb::Host::Connect((*doomed)->Display());
  server->Use();
  ASSERT_TRUE(other.has_value());

  auto created = module->CreateInstance("Tarnwick");
  ASSERT_TRUE(created.has_value());
  std::optional<rh::Instance> inst(std::move(*created));
  auto handler = rh::Make<rh::ComponentHandler>();
  inst->controller->setComponentHandler(handler.Get());
  auto view = inst->CreateView();
  ASSERT_TRUE(view);
  auto frame = rh::Make<rh::PlugFrame>();
  ASSERT_EQ(view->setFrame(frame.Get()), sb::kResultOk);
  const xcb_window_t parent = (*other)->CreateWindow(editorW, editorH);
  ASSERT_NE(parent, 0u);
  (*doomed)->Use();
  const sb::tresult attachedResult =
      view->attached(reinterpret_cast<void*>(uintptr_t(parent)), sb::kPlatformTypeX11EmbedWindowID);
  server->Use();
  ASSERT_EQ(attachedResult, sb::kResultOk);
  for (int i = 0; i < 3; ++i) {
    frame->Tick();
    (*other)->Sync();
  }

  // The musician is in the middle of a drag when the server goes.
  const auto knob = (*other)->Translate(parent, freqX, freqY);
  ASSERT_TRUE(knob.has_value());
  const auto [rx, ry] = *knob;
  for (auto [type, detail, dy] : {std::tuple{XCB_MOTION_NOTIFY, 0, 0}, {XCB_BUTTON_PRESS, 1, 0},
                                  {XCB_MOTION_NOTIFY, 0, -20}}) {
    (*other)->FakeInput(uint8_t(type), uint8_t(detail), rx, ry + dy);
    frame->Tick();
  }
  EXPECT_EQ(handler->Count(rh::HandlerCall::Kind::BeginEdit), 1u);
  EXPECT_GE(handler->Count(rh::HandlerCall::Kind::PerformEdit), 1u);

  {
    Watchdog guard(std::chrono::seconds(8));
    (*doomed)->Stop();
    for (int i = 0; i < 5; ++i) frame->Tick();
    // Host calls keep answering; nothing reaches a server that is gone.
    inst->controller->setParamNormalized(0, 0.25);
    view->onWheel(1.0f);
    view->onKeyDown(0, vkTab, 0);
    sb::ViewRect size{};
    EXPECT_EQ(view->getSize(&size), sb::kResultOk);
    for (int i = 0; i < 3; ++i) frame->Tick();
    EXPECT_EQ(view->removed(), sb::kResultOk);
    EXPECT_TRUE(frame->Timers().empty());
    EXPECT_EQ(view->removed(), sb::kResultFalse);
    // Opening it again on the dead display fails cleanly.
    (*doomed)->Use();
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(uintptr_t(parent)), sb::kPlatformTypeX11EmbedWindowID),
              sb::kResultFalse);
    server->Use();
    EXPECT_TRUE(frame->Timers().empty());
    view = nullptr;
    frame = nullptr;
    inst.reset();
  }
  EXPECT_EQ(handler->Count(rh::HandlerCall::Kind::BeginEdit), handler->Count(rh::HandlerCall::Kind::EndEdit));
  other->reset();

  // The editor's module still works on a live server afterwards.
  Session s;
  ASSERT_NO_FATAL_FAILURE(open(s, "Tarnwick"));
  save(s, "e2e_after_server_death.png");
  const double f0 = s.value(0);
  button(s, 4, freqX, freqY);
  EXPECT_NEAR(s.value(0), f0 + 0.01, 1e-6);
  close(s);
}

}  // namespace
}  // namespace nuvrel::hosttest
