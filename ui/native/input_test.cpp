#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "tests/xvfb/suite.h"
#include "tests/xvfb/xvfb.h"
#include "ui/native/keymap.h"
#include "ui/native/window.h"
#include "ui/native/x11.h"

namespace nuvrel::native {
namespace {

// Keycodes the tests map themselves, so that no test depends on the server's default layout.
enum : uint8_t {
  codeA = 200,
  codeKP1,
  codeCaps,
  codeNum,
  codeShift,
  codeControl,
  codeC,
  codeF1,
  codeShiftLock,
};
constexpr uint8_t firstCode = codeA;
constexpr uint8_t codeCount = 9;

constexpr uint16_t mod2Mask = 0x10;

class Input : public xvfb::ServerSuite {
 protected:
  static void SetUpTestSuite() {
    if (!startServer()) return;
    auto h = xvfb::Host::Connect(server->Display());
    if (!h) {
      startError = h.error().Text();
      server.reset();
      return;
    }
    host = std::move(*h);
    setKeyboard(false);
  }
  static void TearDownTestSuite() {
    host.reset();
    ServerSuite::TearDownTestSuite();
  }

  // Maps the test keycodes; Lock acts as Caps_Lock, or as Shift_Lock when asked.
  static void setKeyboard(bool shiftLock) {
    xcb_connection_t* c = host->Conn();
    const uint32_t syms[codeCount][2] = {
        {'a', 'A'},
        {0xFF9C, 0xFFB1},  // KP_End, KP_1
        {0xFFE5, 0},       // Caps_Lock
        {0xFF7F, 0},       // Num_Lock
        {0xFFE1, 0},       // Shift_L
        {0xFFE3, 0},       // Control_L
        {'c', 'C'},
        {0xFFBE, 0},  // F1
        {0xFFE6, 0},  // Shift_Lock
    };
    xcb_change_keyboard_mapping(c, codeCount, firstCode, 2, &syms[0][0]);
    // Rows: Shift, Lock, Control, Mod1 .. Mod5, two keycodes each.
    uint8_t rows[16] = {};
    rows[0] = codeShift;
    rows[2] = shiftLock ? codeShiftLock : codeCaps;
    rows[4] = codeControl;
    rows[8] = codeNum;
    x11Reply<xcb_set_modifier_mapping_reply_t> r(
        xcb_set_modifier_mapping_reply(c, xcb_set_modifier_mapping(c, 2, rows), nullptr));
    host->Sync();
  }

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ServerSuite::SetUp());
    parent = host->CreateWindow(300, 200);
    ASSERT_NE(parent, 0u);
    window = open(parent);
    ASSERT_TRUE(window);
    settle();
    events.clear();
  }
  void TearDown() override {
    window.reset();
    if (parent != 0) host->DestroyWindow(parent);
  }

  std::unique_ptr<Window> open(xcb_window_t in, InputMask input = InputKeyboard | InputKeyEquivalents) {
    Options opts;
    opts.Size = {100, 80};
    opts.Input = input;
    opts.Handler = [this](Window&, Event ev) {
      events.push_back(ev);
      return use ? use(ev) : false;
    };
    auto w = Open("X11EmbedWindowID", in, std::move(opts));
    EXPECT_TRUE(w.has_value()) << w.error().Text();
    return w ? std::move(*w) : nullptr;
  }

  static x11Window& x11(Window& w) { return *static_cast<x11Window*>(w.backend()); }
  xcb_window_t child() { return x11(*window).id; }

  // Pumps until the window has delivered n events or a moment has passed.
  void pumpFor(size_t n) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (events.size() < n && std::chrono::steady_clock::now() < end) {
      if (window->Pump(256) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // Lets everything already caused reach the window.
  void settle() {
    host->Sync();
    for (int i = 0; i < 5; i++) {
      window->Pump(256);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  // Everything both clients sent has been handled and its events are on their way.
  void syncBoth() {
    window->Pump(0);
    host->Sync();
  }

  void focusChild() {
    xcb_set_input_focus(host->Conn(), XCB_INPUT_FOCUS_PARENT, child(), XCB_CURRENT_TIME);
    settle();
    events.clear();
  }

  static void fake(uint8_t type, uint8_t detail) {
    xcb_test_fake_input(host->Conn(), type, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    host->Sync();
  }
  static void tap(uint8_t code) {
    fake(XCB_KEY_PRESS, code);
    fake(XCB_KEY_RELEASE, code);
  }
  static void moveTo(int16_t x, int16_t y) {
    xcb_test_fake_input(host->Conn(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, host->Screen().root, x, y, 0);
    host->Sync();
  }

  // A key event as the server would stamp it, sent to a window by the host.
  void sendKey(xcb_window_t to, bool press, uint8_t code, uint32_t time, uint16_t state = 0) {
    xcb_key_press_event_t ev{};
    ev.response_type = press ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
    ev.detail = code;
    ev.time = time;
    ev.root = host->Screen().root;
    ev.event = to;
    ev.event_x = 5;
    ev.event_y = 6;
    ev.state = state;
    ev.same_screen = 1;
    xcb_send_event(host->Conn(), 0, to, 0, reinterpret_cast<const char*>(&ev));
    host->Sync();
  }

  void selectOn(xcb_window_t w, uint32_t mask) {
    xcb_change_window_attributes(host->Conn(), w, XCB_CW_EVENT_MASK, &mask);
    host->Sync();
  }

  struct hostKey {
    bool press;
    uint8_t code;
    uint32_t time;
    xcb_window_t event, child;
    int16_t x, y;
    bool sent;
  };
  // Key events the host received so far.
  std::vector<hostKey> hostKeys() {
    settle();
    syncBoth();
    std::vector<hostKey> got;
    while (x11Reply<xcb_generic_event_t> ev{xcb_poll_for_event(host->Conn())}) {
      uint8_t type = ev->response_type & 0x7F;
      if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) continue;
      auto* k = reinterpret_cast<const xcb_key_press_event_t*>(ev.get());
      got.push_back({type == XCB_KEY_PRESS, k->detail, k->time, k->event, k->child, k->event_x, k->event_y,
                     (ev->response_type & 0x80) != 0});
    }
    return got;
  }
  void drainHost() { hostKeys(); }

  // The key presses of a keycode the window delivered so far.
  std::vector<Event> keyDowns(uint8_t code) const {
    std::vector<Event> downs;
    for (const auto& e : events)
      if (e.Kind == EventKeyDown && e.X11Keycode() == code) downs.push_back(e);
    return downs;
  }

  static inline std::unique_ptr<xvfb::Host> host;
  xcb_window_t parent = 0;
  std::unique_ptr<Window> window;
  std::vector<Event> events;
  std::function<bool(const Event&)> use;
};

TEST_F(Input, KeyboardMapFromTheServer) {
  xcb_connection_t* c = host->Conn();
  auto km = loadKeyboardMap(c);
  ASSERT_TRUE(km.has_value()) << km.error().Text();
  const xcb_setup_t* setup = xcb_get_setup(c);
  EXPECT_EQ(km->minKeycode, setup->min_keycode);
  EXPECT_GE(km->perCode, 2);
  EXPECT_EQ(km->at(codeA, 0), uint32_t('a'));
  EXPECT_EQ(km->at(codeKP1, 1), 0xFFB1u);
  EXPECT_TRUE(km->lockIsCaps);
  EXPECT_FALSE(km->lockIsShift);
  EXPECT_EQ(km->numLock, mod2Mask);
  EXPECT_EQ(km->modeSwitch, 0);

  setKeyboard(true);
  km = loadKeyboardMap(c);
  setKeyboard(false);
  ASSERT_TRUE(km.has_value());
  EXPECT_FALSE(km->lockIsCaps);
  EXPECT_TRUE(km->lockIsShift);
}

TEST_F(Input, MappingChangesReachTheOpenWindow) {
  EXPECT_TRUE(x11(*window).d->keymap.lockIsCaps);
  setKeyboard(true);
  settle();
  EXPECT_TRUE(x11(*window).d->keymap.lockIsShift);
  EXPECT_FALSE(x11(*window).d->keymap.lockIsCaps);
  setKeyboard(false);
  settle();
  EXPECT_TRUE(x11(*window).d->keymap.lockIsCaps);
}

TEST_F(Input, CapsLockAndShiftWithA) {
  focusChild();
  use = [](const Event&) { return true; };
  tap(codeCaps);
  tap(codeA);
  fake(XCB_KEY_PRESS, codeShift);
  tap(codeA);
  fake(XCB_KEY_RELEASE, codeShift);
  tap(codeCaps);
  pumpFor(10);

  const std::vector<Event> downs = keyDowns(codeA);
  ASSERT_EQ(downs.size(), 2u);
  for (const auto& e : downs) {
    EXPECT_EQ(e.RawKey, 0x41u);
    EXPECT_EQ(e.Rune, 'A');
    EXPECT_EQ(e.Key, KeyNone);
    EXPECT_TRUE(e.Mods & ModCapsLock);
  }
  EXPECT_EQ(downs[0].Mods, ModCapsLock);
  EXPECT_EQ(downs[1].Mods, ModCapsLock | ModShift);
}

TEST_F(Input, NumLockOnAndOffWithKeypad1) {
  focusChild();
  use = [](const Event&) { return true; };
  tap(codeNum);
  tap(codeKP1);
  tap(codeNum);
  tap(codeKP1);
  pumpFor(8);

  const std::vector<Event> downs = keyDowns(codeKP1);
  ASSERT_EQ(downs.size(), 2u);
  EXPECT_EQ(downs[0].RawKey, 0xFFB1u);
  EXPECT_EQ(downs[0].Rune, '1');
  EXPECT_EQ(downs[0].Key, KeyNone);
  EXPECT_TRUE(downs[0].RawState & mod2Mask);
  EXPECT_EQ(downs[1].RawKey, 0xFF9Cu);
  EXPECT_EQ(downs[1].Rune, 0);
  EXPECT_EQ(downs[1].Key, KeyEnd);
}

TEST_F(Input, ControlCAndNamedKeys) {
  focusChild();
  use = [](const Event&) { return true; };
  fake(XCB_KEY_PRESS, codeControl);
  fake(XCB_KEY_PRESS, codeC);
  fake(XCB_KEY_RELEASE, codeC);
  fake(XCB_KEY_RELEASE, codeControl);
  tap(codeF1);
  pumpFor(6);
  ASSERT_EQ(events.size(), 6u);

  const Event& down = events[1];
  EXPECT_EQ(down.Kind, EventKeyDown);
  EXPECT_EQ(down.Key, KeyNone);
  EXPECT_EQ(down.Mods, ModControl);
  EXPECT_EQ(down.RawKey, 0x63u);
  EXPECT_EQ(down.Rune, 0);
  EXPECT_EQ(down.X11Keycode(), codeC);
  EXPECT_EQ(events[2].Kind, EventKeyUp);
  EXPECT_EQ(events[2].RawKey, 0x63u);

  EXPECT_EQ(events[4].Kind, EventKeyDown);
  EXPECT_EQ(events[4].Key, KeyF1);
  EXPECT_EQ(events[4].Rune, 0);
  EXPECT_EQ(events[5].Kind, EventKeyUp);
}

TEST_F(Input, PointerButtonsAndWheel) {
  // The child sits at the parent's top left, which is the screen's.
  moveTo(10, 20);
  settle();
  events.clear();

  fake(XCB_BUTTON_PRESS, 1);
  fake(XCB_BUTTON_RELEASE, 1);
  pumpFor(2);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].Kind, EventPointerDown);
  EXPECT_EQ(events[0].Button, ButtonLeft);
  EXPECT_EQ(events[0].RawButton, 1u);
  EXPECT_EQ(events[0].Clicks, 1);
  EXPECT_EQ(events[0].X, 10);
  EXPECT_EQ(events[0].Y, 20);
  EXPECT_EQ(events[0].Buttons, 0);
  EXPECT_EQ(events[1].Kind, EventPointerUp);
  EXPECT_EQ(events[1].Buttons, 1 << ButtonLeft);  // held just before the release
  EXPECT_EQ(events[1].RawState & XCB_BUTTON_MASK_1, XCB_BUTTON_MASK_1);

  events.clear();
  fake(XCB_BUTTON_PRESS, 4);
  fake(XCB_BUTTON_RELEASE, 4);
  fake(XCB_BUTTON_PRESS, 7);
  fake(XCB_BUTTON_RELEASE, 7);
  settle();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].Kind, EventWheel);
  EXPECT_EQ(events[0].WheelY, 1);
  EXPECT_EQ(events[0].WheelX, 0);
  EXPECT_EQ(events[0].RawButton, 4u);
  EXPECT_EQ(events[0].Clicks, 1);
  EXPECT_FALSE(events[0].Precise);
  EXPECT_EQ(events[1].WheelX, 1);
  EXPECT_EQ(events[1].WheelY, 0);

  events.clear();
  fake(XCB_BUTTON_PRESS, 8);
  fake(XCB_BUTTON_RELEASE, 8);
  fake(XCB_BUTTON_PRESS, 10);
  fake(XCB_BUTTON_RELEASE, 10);
  pumpFor(4);
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].Kind, EventPointerDown);
  EXPECT_EQ(events[0].Button, ButtonX1);
  EXPECT_EQ(events[2].Kind, EventPointerDown);
  EXPECT_EQ(events[2].Button, ButtonNone);
  EXPECT_EQ(events[2].RawButton, 10u);
}

TEST_F(Input, MotionAndCrossing) {
  moveTo(250, 150);  // outside the child, inside the parent
  settle();
  events.clear();
  moveTo(30, 40);
  moveTo(31, 42);
  moveTo(250, 150);
  settle();
  std::vector<EventKind> kinds;
  for (const auto& e : events) kinds.push_back(e.Kind);
  ASSERT_GE(kinds.size(), 3u);
  EXPECT_EQ(kinds.front(), EventPointerEnter);
  EXPECT_EQ(kinds.back(), EventPointerLeave);
  bool moved = false;
  for (const auto& e : events)
    if (e.Kind == EventPointerMove && e.X == 31 && e.Y == 42) moved = true;
  EXPECT_TRUE(moved);
}

TEST_F(Input, CaptureAndRelease) {
  EXPECT_TRUE(window->Capture());
  // Another client cannot grab while the window holds the pointer.
  xcb_connection_t* c = host->Conn();
  x11Reply<xcb_grab_pointer_reply_t> r(xcb_grab_pointer_reply(
      c, xcb_grab_pointer(c, 0, parent, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, 0, 0, 0), nullptr));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, XCB_GRAB_STATUS_ALREADY_GRABBED);
  window->ReleaseCapture();
  settle();
  r.reset(xcb_grab_pointer_reply(
      c, xcb_grab_pointer(c, 0, parent, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, 0, 0, 0), nullptr));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, XCB_GRAB_STATUS_SUCCESS);
  xcb_ungrab_pointer(c, 0);
  host->Sync();
}

TEST_F(Input, FocusRequestWithoutEmbedderSetsInputFocus) {
  xcb_set_input_focus(host->Conn(), XCB_INPUT_FOCUS_POINTER_ROOT, parent, XCB_CURRENT_TIME);
  settle();
  events.clear();
  window->Focus();
  settle();
  xcb_connection_t* c = host->Conn();
  x11Reply<xcb_get_input_focus_reply_t> f(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->focus, child());
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Kind, EventFocusIn);

  // Focus moving to the parent leaves the child with an ordinary focus-out.
  events.clear();
  xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, parent, XCB_CURRENT_TIME);
  settle();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Kind, EventFocusOut);
}

TEST_F(Input, FocusRequestGoesToTheEmbedder) {
  selectOn(parent, XCB_EVENT_MASK_NO_EVENT);
  x11(*window).embedder = parent;
  window->Focus();
  syncBoth();
  bool asked = false;
  xcb_atom_t embed = x11(*window).d->atoms.embed;
  while (x11Reply<xcb_generic_event_t> ev{xcb_poll_for_event(host->Conn())}) {
    if ((ev->response_type & 0x7F) != XCB_CLIENT_MESSAGE) continue;
    auto* m = reinterpret_cast<const xcb_client_message_event_t*>(ev.get());
    if (m->window == parent && m->type == embed && m->format == 32 && m->data.data32[1] == 3) asked = true;
  }
  EXPECT_TRUE(asked);
}

// Where the host's keys go; XCB_INPUT_FOCUS_POINTER_ROOT while they follow the pointer.
xcb_window_t focusOf(xcb_connection_t* c) {
  x11Reply<xcb_get_input_focus_reply_t> f(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  return f ? f->focus : XCB_NONE;
}

// A mapped window of the host's inside its toplevel, such as the focus window toolkits keep.
xcb_window_t hostChild(xvfb::Host& h, xcb_window_t parent) {
  xcb_connection_t* c = h.Conn();
  const xcb_window_t id = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, id, parent, 250, 150, 4, 4, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_map_window(c, id);
  h.Sync();
  return id;
}

bool lostFocus(const std::vector<Event>& events) {
  return std::any_of(events.begin(), events.end(), [](const Event& e) { return e.Kind == EventFocusOut; });
}

TEST_F(Input, HeldFocusGoesBackWhereItCameFrom) {
  xcb_connection_t* c = host->Conn();
  const xcb_window_t keeper = hostChild(*host, parent);
  struct Case {
    const char* what;
    xcb_window_t had;
    bool pressFirst;  // the press that opens an entry asks for the focus first
    xcb_window_t back;
  } cases[] = {
      {"the host's window", parent, false, parent},
      {"the host's focus window", keeper, false, keeper},
      {"keys following the pointer", XCB_INPUT_FOCUS_POINTER_ROOT, false, XCB_INPUT_FOCUS_POINTER_ROOT},
      {"taken by the press before", parent, true, parent},
  };
  for (const Case& k : cases) {
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, k.had, XCB_CURRENT_TIME);
    settle();
    if (k.pressFirst) window->Focus();
    events.clear();
    window->HoldFocus();
    EXPECT_EQ(focusOf(c), child()) << k.what;
    window->HoldFocus();  // held already: nothing changes, not even where it goes back to
    settle();
    window->ReturnFocus();
    EXPECT_EQ(focusOf(c), k.back) << k.what;
    settle();
    EXPECT_FALSE(lostFocus(events)) << k.what << ": the focus given back was delivered as lost";
    // Given back once: a second return moves nothing.
    window->ReturnFocus();
    EXPECT_EQ(focusOf(c), k.back) << k.what;
  }
}

TEST_F(Input, HeldFocusTakenElsewhereOrWithItsHolderGone) {
  xcb_connection_t* c = host->Conn();
  const xcb_window_t keeper = hostChild(*host, parent);

  // The host takes the focus while it is held: that is a loss, and nothing takes it back later.
  xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, parent, XCB_CURRENT_TIME);
  settle();
  window->HoldFocus();
  xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, keeper, XCB_CURRENT_TIME);
  events.clear();
  settle();
  EXPECT_TRUE(lostFocus(events));
  window->ReturnFocus();
  EXPECT_EQ(focusOf(c), keeper);

  // The window that had it is gone by the time it goes back: the parent takes it.
  window->HoldFocus();
  xcb_destroy_window(c, keeper);
  host->Sync();
  window->ReturnFocus();
  EXPECT_EQ(focusOf(c), parent);

  // A window closed while it holds the focus gives it back first, rather than leaving it to
  // revert to the parent.
  const xcb_window_t other = hostChild(*host, parent);
  xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, other, XCB_CURRENT_TIME);
  settle();
  window->HoldFocus();
  EXPECT_EQ(focusOf(c), child());
  window.reset();
  EXPECT_EQ(focusOf(c), other);
}

// A press that closes one entry and opens another gives the focus back and takes it again before
// the window has seen the first focus-out: that one is still no loss.
TEST_F(Input, FocusGivenBackAndHeldAgainAtOnce) {
  xcb_connection_t* c = host->Conn();
  xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, parent, XCB_CURRENT_TIME);
  settle();
  window->HoldFocus();
  window->ReturnFocus();
  window->Focus();
  window->HoldFocus();
  events.clear();
  settle();
  EXPECT_FALSE(lostFocus(events));
  EXPECT_EQ(focusOf(c), child());
  window->ReturnFocus();
  EXPECT_EQ(focusOf(c), parent);
}

// An embedder whose toplevel had the focus sees it go to the window and says so; while the
// window holds the focus that is no loss, and afterwards it is one again.
TEST_F(Input, EmbeddersFocusOutWhileHeldIsNoLoss) {
  x11(*window).embedder = parent;
  const xcb_atom_t embed = x11(*window).d->atoms.embed;
  auto tell = [&](uint32_t code) {
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = child();
    ev.type = embed;
    ev.data.data32[1] = code;
    xcb_send_event(host->Conn(), 0, child(), 0, reinterpret_cast<const char*>(&ev));
  };
  xcb_set_input_focus(host->Conn(), XCB_INPUT_FOCUS_PARENT, parent, XCB_CURRENT_TIME);
  settle();
  window->HoldFocus();
  EXPECT_EQ(focusOf(host->Conn()), child()) << "taken directly, not asked of the embedder";
  events.clear();
  tell(xembedFocusOut);
  tell(xembedWindowDeactivate);
  settle();
  EXPECT_FALSE(lostFocus(events));
  window->ReturnFocus();
  EXPECT_EQ(focusOf(host->Conn()), parent);
  tell(xembedWindowDeactivate);
  settle();
  EXPECT_TRUE(lostFocus(events));
}

TEST_F(Input, FocusFiltersByModeAndDetail) {
  auto focus = [&](uint8_t type, uint8_t mode, uint8_t detail) {
    xcb_focus_in_event_t ev{};
    ev.response_type = type;
    ev.event = child();
    ev.mode = mode;
    ev.detail = detail;
    xcb_send_event(host->Conn(), 0, child(), 0, reinterpret_cast<const char*>(&ev));
  };
  struct Case {
    uint8_t type, mode, detail;
    EventKind want;  // EventNone: nothing delivered
  } cases[] = {
      {XCB_FOCUS_IN, 0, 3, EventFocusIn},    {XCB_FOCUS_IN, 1, 3, EventNone},
      {XCB_FOCUS_IN, 0, 2, EventNone},       {XCB_FOCUS_IN, 0, 5, EventNone},
      {XCB_FOCUS_OUT, 0, 3, EventFocusOut},  {XCB_FOCUS_OUT, 2, 3, EventNone},
      {XCB_FOCUS_OUT, 0, 2, EventNone},      {XCB_FOCUS_OUT, 0, 5, EventNone},
  };
  for (const auto& c : cases) {
    events.clear();
    focus(c.type, c.mode, c.detail);
    settle();
    if (c.want == EventNone) {
      EXPECT_TRUE(events.empty()) << int(c.type) << " " << int(c.mode) << " " << int(c.detail);
    } else {
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0].Kind, c.want);
    }
  }
}

TEST_F(Input, FocusFiltersWithoutInput) {
  auto plain = open(parent, 0);
  ASSERT_TRUE(plain);
  xcb_window_t id = x11(*plain).id;
  auto send = [&](uint8_t type, uint8_t detail) {
    xcb_focus_in_event_t ev{};
    ev.response_type = type;
    ev.event = id;
    ev.detail = detail;
    xcb_send_event(host->Conn(), 0, id, 0, reinterpret_cast<const char*>(&ev));
    host->Sync();
  };
  settle();
  plain->Pump(256);
  events.clear();
  send(XCB_FOCUS_IN, 3);
  send(XCB_FOCUS_OUT, 5);
  plain->Pump(256);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Kind, EventFocusOut);
}

// Auto-repeat as the server reports it: release and press share the time stamp.
TEST_F(Input, UnusedKeyGoesToTheHostWithItsRepeats) {
  selectOn(parent, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE);
  drainHost();
  const xcb_window_t c = child();
  sendKey(c, true, codeA, 1000);
  sendKey(c, false, codeA, 1500);
  sendKey(c, true, codeA, 1500);
  sendKey(c, false, codeA, 1540);
  sendKey(c, true, codeA, 1540);
  sendKey(c, false, codeA, 1600);
  settle();
  ASSERT_EQ(events.size(), 6u);

  auto got = hostKeys();
  ASSERT_EQ(got.size(), 6u);
  const uint32_t times[] = {1000, 1500, 1500, 1540, 1540, 1600};
  for (size_t i = 0; i < got.size(); i++) {
    EXPECT_EQ(got[i].press, i % 2 == 0) << i;
    EXPECT_EQ(got[i].time, times[i]) << i;
    EXPECT_EQ(got[i].code, codeA);
    EXPECT_EQ(got[i].event, parent);
    EXPECT_EQ(got[i].child, c);
    EXPECT_EQ(got[i].x, 5);  // the child sits at the parent's origin
    EXPECT_EQ(got[i].y, 6);
    EXPECT_TRUE(got[i].sent);
  }

  // The host hands one back: it is dropped once, and only once.
  events.clear();
  sendKey(c, true, codeA, 1540);
  settle();
  EXPECT_TRUE(events.empty());
  sendKey(c, true, codeA, 1540);
  settle();
  EXPECT_EQ(events.size(), 1u);
}

// The server's own auto-repeat, with a key held past the repeat delay.
TEST_F(Input, HeldKeyRepeatsToTheHost) {
  selectOn(parent, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE);
  uint32_t on = XCB_AUTO_REPEAT_MODE_ON;
  xcb_change_keyboard_control(host->Conn(), XCB_KB_AUTO_REPEAT_MODE, &on);
  focusChild();
  drainHost();
  fake(XCB_KEY_PRESS, codeC);
  // Held until the server has repeated it once: a fixed wait can end before a busy server's
  // repeat delay has passed. The release then waits half a repeat interval, so that its time
  // stamp is not that of a forwarded repeat, which would make it count as an echo.
  pumpFor(3);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  fake(XCB_KEY_RELEASE, codeC);
  settle();
  auto got = hostKeys();
  ASSERT_GE(got.size(), 4u);  // at least one repeat
  ASSERT_EQ(got.size() % 2, 0u);
  EXPECT_EQ(events.size(), got.size());
  for (size_t i = 0; i < got.size(); i++) {
    EXPECT_EQ(got[i].press, i % 2 == 0) << i;
    EXPECT_EQ(got[i].code, codeC);
    EXPECT_TRUE(got[i].sent);
    // Each repeat's release and press carry one time stamp.
    if (i % 2 == 0 && i > 0) {
      EXPECT_EQ(got[i].time, got[i - 1].time) << i;
    }
  }

  // The host hands the last press back to the editor window: it is dropped once.
  events.clear();
  sendKey(child(), true, codeC, got[got.size() - 2].time);
  sendKey(child(), true, codeC, got[got.size() - 2].time);
  settle();
  EXPECT_EQ(events.size(), 1u);
}

TEST_F(Input, KeyUsedOnFirstPressIsNeverForwarded) {
  selectOn(parent, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE);
  drainHost();
  bool first = true;
  use = [&](const Event& e) {
    bool u = e.Kind == EventKeyDown && first;
    if (e.Kind == EventKeyDown) first = false;
    return u;
  };
  const xcb_window_t c = child();
  sendKey(c, true, codeA, 2000);
  sendKey(c, false, codeA, 2500);
  sendKey(c, true, codeA, 2500);
  sendKey(c, false, codeA, 2600);
  settle();
  EXPECT_EQ(events.size(), 4u);
  EXPECT_TRUE(hostKeys().empty());

  // A new press of the same key starts a sequence of its own.
  sendKey(c, true, codeA, 3000);
  sendKey(c, false, codeA, 3100);
  EXPECT_EQ(hostKeys().size(), 2u);
}

TEST_F(Input, RealKeyboardKeysReachTheHost) {
  selectOn(parent, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE);
  focusChild();
  drainHost();
  tap(codeC);
  pumpFor(2);
  auto got = hostKeys();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(got[0].press);
  EXPECT_FALSE(got[1].press);
  EXPECT_EQ(got[0].code, codeC);
  EXPECT_TRUE(got[0].sent);
}

TEST_F(Input, NinthForwardedEventPushesOutTheOldest) {
  selectOn(parent, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE);
  const xcb_window_t c = child();
  // Nine events: four taps and one more press.
  for (uint32_t i = 0; i < 4; i++) {
    sendKey(c, true, codeC, 5000 + 10 * i);
    sendKey(c, false, codeC, 5005 + 10 * i);
  }
  sendKey(c, true, codeC, 5100);
  settle();
  EXPECT_EQ(hostKeys().size(), 9u);
  EXPECT_EQ(x11(*window).d->echoes.size(), x11EchoLimit);

  events.clear();
  sendKey(c, false, codeC, 5005);  // the second oldest: still an echo
  sendKey(c, true, codeC, 5000);   // the oldest: pushed out
  settle();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Kind, EventKeyDown);
  EXPECT_EQ(events[0].RawKey, uint32_t('c'));
}

TEST_F(Input, ForwardingWalksUpToTheWindowThatSelectsKeys) {
  // parent (selects keys) > middle (selects nothing) > the editor window.
  xcb_connection_t* hc = host->Conn();
  xcb_window_t middle = xcb_generate_id(hc);
  xcb_create_window(hc, 0, middle, parent, 20, 10, 150, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, 0, 0, nullptr);
  xcb_map_window(hc, middle);
  selectOn(parent, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE);
  auto inner = open(middle);
  ASSERT_TRUE(inner);
  window.swap(inner);
  settle();
  drainHost();
  sendKey(child(), true, codeA, 7000);
  sendKey(child(), false, codeA, 7100);
  auto got = hostKeys();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].event, parent);
  EXPECT_EQ(got[0].child, middle);
  EXPECT_EQ(got[0].x, 25);
  EXPECT_EQ(got[0].y, 16);

  // Without any selecting ancestor the nearest one gets the keys, for its creator.
  selectOn(parent, 0);
  sendKey(child(), true, codeA, 7200);
  sendKey(child(), false, codeA, 7300);
  got = hostKeys();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].event, middle);
  EXPECT_EQ(got[0].child, child());

  // An ancestor that stops key propagation ends the walk.
  uint32_t dnp = XCB_EVENT_MASK_KEY_PRESS;
  xcb_change_window_attributes(hc, middle, XCB_CW_DONT_PROPAGATE, &dnp);
  selectOn(parent, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE);
  sendKey(child(), true, codeA, 7400);
  sendKey(child(), false, codeA, 7500);
  EXPECT_TRUE(hostKeys().empty());

  window.swap(inner);
  inner.reset();
}

TEST_F(Input, WindowDirectlyUnderTheRootNeverForwards) {
  auto top = open(host->Screen().root);
  ASSERT_TRUE(top);
  window.swap(top);
  settle();
  events.clear();
  sendKey(child(), true, codeA, 8000);
  sendKey(child(), false, codeA, 8100);
  settle();
  EXPECT_EQ(events.size(), 2u);
  EXPECT_EQ(x11(*window).d->echoes.size(), 0u);
  EXPECT_EQ(x11(*window).d->keys[codeA].target, 0u);
  window.swap(top);
}

TEST_F(Input, HandlerClosingTheWindowStopsThePump) {
  use = [this](const Event&) {
    window->Close();
    return true;
  };
  const xcb_window_t c = child();
  sendKey(c, true, codeA, 9000);
  sendKey(c, false, codeA, 9100);
  host->Sync();
  EXPECT_EQ(window->Pump(256), 1);
  EXPECT_EQ(events.size(), 1u);
  EXPECT_EQ(window->Pump(256), 0);
}

TEST_F(Input, PumpTakesAtMostLimit) {
  const xcb_window_t c = child();
  for (uint32_t i = 0; i < 5; i++) sendKey(c, true, codeF1, 9500 + i);
  host->Sync();
  EXPECT_EQ(window->Pump(2), 2);
  EXPECT_EQ(events.size(), 2u);
  settle();
  EXPECT_EQ(events.size(), 5u);
}

}  // namespace
}  // namespace nuvrel::native
