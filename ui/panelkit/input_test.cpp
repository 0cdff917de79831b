#include <cmath>
#include <functional>

#include "ui/panelkit/fakes_test.h"

namespace nuvrel::panelkit {
namespace {

using native::EventPointerDown;
using native::EventPointerMove;
using native::EventPointerUp;
using Calls = std::vector<std::string>;

// Dial 0: linear 0..1 at (100, 100); dial 1: 14 steps at (300, 100); both radius 40, value
// fields centred on y 160.
class Input : public ::testing::Test {
 protected:
  rig r;
  void SetUp() override {
    r.source.params[0] = linearParam(0, "Drive", 0, 1, "", 0, 0.5);
    r.source.params[1] = linearParam(1, "Order", 2, 16, "", 14, 2);
    r.params->values = {{0, 0.25}, {1, 0}};
    Layout l;
    l.Controls.push_back(dialAt(0, 100, 100, 40, 160));
    l.Controls.push_back(dialAt(1, 300, 100, 40, 160));
    r.build(std::move(l));
  }
  widget* w(size_t i) { return r.s().widgets[i].get(); }
  double value(uint32_t id) { return r.params->values[id]; }
  void press(double x, double y, native::Modifiers mods = 0) {
    EXPECT_TRUE(r.send(pointer(EventPointerDown, x, y, mods)));
  }
  void moveTo(double x, double y, native::Modifiers mods = 0) { r.send(pointer(EventPointerMove, x, y, mods)); }
  void up(double x, double y) { r.send(pointer(EventPointerUp, x, y)); }
};

TEST_F(Input, DragCoversTheTravelIn200Units) {
  struct Case {
    native::Modifiers mods;
    double dy, want;
  } cases[] = {{0, -100, 0.75}, {native::ModShift, -100, 0.30}, {0, 300, 0}};
  for (const auto& c : cases) {
    r.params->values[0] = 0.25;
    r.params->take();
    press(100, 100);
    moveTo(100, 100 + c.dy, c.mods);
    EXPECT_NEAR(value(0), c.want, 1e-12) << c.dy;
    up(100, 100 + c.dy);
    auto calls = r.params->take();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front(), "begin 0");
    EXPECT_EQ(calls.back(), "end 0");
    r.later(1000);
  }
}

TEST_F(Input, DragBackFromBeyondTheEndTakesEffectAtOnce) {
  press(100, 100);
  moveTo(100, 400);
  EXPECT_EQ(value(0), 0);
  moveTo(100, 380);
  EXPECT_NEAR(value(0), 0.1, 1e-12);
  moveTo(130, 380);  // sideways motion does not turn
  EXPECT_NEAR(value(0), 0.1, 1e-12);
  EXPECT_EQ(r.window.captures, 1);
  up(130, 380);
  EXPECT_EQ(r.window.releases, 1);
  EXPECT_EQ(r.s().held, nullptr);
}

TEST_F(Input, SteppedDialMovesOnlyAcrossSteps) {
  press(300, 100);
  moveTo(300, 95);  // 5 units: under half a step of 200 / 14
  EXPECT_EQ(r.params->take(), (Calls{"begin 1"}));
  moveTo(300, 90);
  EXPECT_EQ(r.params->take(), (Calls{"perform 1 0.07142857142857142"}));
  up(300, 90);
  EXPECT_EQ(r.params->take(), (Calls{"end 1"}));
}

TEST_F(Input, DoubleClickResetsTheDial) {
  struct Case {
    int ms;
    double dx;
    bool reset;
  } cases[] = {{300, 3, true}, {400, 4, true}, {401, 0, false}, {100, 5, false}};
  for (const auto& c : cases) {
    r.params->values[0] = 0.25;
    r.params->take();
    press(100, 100);
    up(100, 100);
    r.later(c.ms);
    press(100 + c.dx, 100);
    up(100 + c.dx, 100);
    auto calls = r.params->take();
    if (c.reset) {
      EXPECT_EQ(calls, (Calls{"begin 0", "end 0", "begin 0", "perform 0 0.5", "end 0"})) << c.ms;
    } else {
      EXPECT_EQ(calls, (Calls{"begin 0", "end 0", "begin 0", "end 0"})) << c.ms << " " << c.dx;
    }
    r.later(1000);
  }
}

TEST_F(Input, ThirdClickStartsADrag) {
  press(100, 100);
  up(100, 100);
  r.later(300);
  press(100, 100);
  up(100, 100);
  r.params->take();
  r.later(100);
  press(100, 100);
  EXPECT_EQ(r.s().held, w(0));
  up(100, 100);
  EXPECT_EQ(r.params->take(), (Calls{"begin 0", "end 0"}));
}

TEST_F(Input, DragClearsTheClickRecord) {
  press(100, 100);
  moveTo(100, 99);
  up(100, 99);
  r.later(100);
  r.params->take();
  press(100, 99);
  EXPECT_EQ(r.s().held, w(0));
  up(100, 99);
}

TEST_F(Input, OnlyTheLeftButtonPresses) {
  for (auto b : {native::ButtonRight, native::ButtonMiddle}) {
    EXPECT_FALSE(r.send(pointer(EventPointerDown, 100, 100, 0, b)));
  }
  EXPECT_TRUE(r.params->take().empty());
  EXPECT_FALSE(r.send(pointer(EventPointerDown, 500, 300)));  // background
  EXPECT_FALSE(r.send(pointer(EventPointerUp, 500, 300)));
  EXPECT_FALSE(r.send(pointer(EventPointerMove, 500, 300)));
}

TEST_F(Input, PressFocusesAndBackgroundUnfocuses) {
  press(100, 100);
  up(100, 100);
  EXPECT_EQ(r.s().focus, w(0));
  EXPECT_EQ(r.window.focuses, 1);
  r.send(pointer(EventPointerDown, 500, 300));
  EXPECT_EQ(r.s().focus, nullptr);
}

native::Event wheelAt(double x, double y, double notchesY, double notchesX = 0, native::Modifiers mods = 0) {
  native::Event ev = pointer(native::EventWheel, x, y, mods);
  ev.WheelY = notchesY;
  ev.WheelX = notchesX;
  return ev;
}

TEST_F(Input, WheelAccumulatesFractionsOnSteppedDials) {
  EXPECT_TRUE(r.send(wheelAt(300, 100, 0.5)));
  EXPECT_TRUE(r.params->take().empty());
  EXPECT_TRUE(r.send(wheelAt(300, 100, 0.5)));
  EXPECT_EQ(r.params->take(), (Calls{"begin 1", "perform 1 0.07142857142857142", "end 1"}));
  EXPECT_TRUE(r.send(wheelAt(300, 100, -0.3)));
  EXPECT_TRUE(r.params->take().empty());
  EXPECT_DOUBLE_EQ(w(1)->data().wheel, -0.3);
}

TEST_F(Input, WheelWithoutAFiniteDistanceChangesNothing) {
  // Host wheel distances arrive unchecked; a bad one must not spoil the remainder for later.
  for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    for (double x : {100.0, 300.0}) {
      EXPECT_TRUE(r.send(wheelAt(x, 100, bad))) << x;
      EXPECT_TRUE(r.params->take().empty()) << x << " " << bad;
    }
  }
  EXPECT_DOUBLE_EQ(w(1)->data().wheel, 0);
  EXPECT_TRUE(r.send(wheelAt(300, 100, 1)));
  EXPECT_EQ(r.params->take(), (Calls{"begin 1", "perform 1 0.07142857142857142", "end 1"}));
}

TEST_F(Input, WheelOnContinuousDials) {
  struct Case {
    double y, x;
    native::Modifiers mods;
    double want;
  } cases[] = {{1, 0, 0, 0.26}, {-2, 0, 0, 0.23}, {1, 0, native::ModShift, 0.251}, {0, -1, native::ModShift, 0.251}};
  for (const auto& c : cases) {
    r.params->values[0] = 0.25;
    EXPECT_TRUE(r.send(wheelAt(100, 100, c.y, c.x, c.mods)));
    EXPECT_NEAR(value(0), c.want, 1e-12);
  }
  EXPECT_FALSE(r.send(wheelAt(500, 300, 1)));
  r.params->take();
  press(100, 100);
  EXPECT_TRUE(r.send(wheelAt(100, 100, 1)));
  EXPECT_EQ(r.params->take(), (Calls{"begin 0"}));
}

TEST_F(Input, ValueKeys) {
  r.s().focus = w(0);
  struct Case {
    native::Key key;
    native::Modifiers mods;
    bool used;
    double want;
  } cases[] = {
      {native::KeyUp, 0, true, 0.26},         {native::KeyRight, 0, true, 0.26},
      {native::KeyDown, 0, true, 0.24},       {native::KeyLeft, native::ModShift, true, 0.249},
      {native::KeyPageUp, 0, true, 0.35},     {native::KeyPageDown, 0, true, 0.15},
      {native::KeyHome, 0, true, 0},          {native::KeyEnd, 0, true, 1},
      {native::KeySpace, 0, false, 0.25},     {native::KeyUp, native::ModControl, false, 0.25},
      {native::KeyF1, 0, false, 0.25},
  };
  for (const auto& c : cases) {
    r.params->values[0] = 0.25;
    r.params->take();
    EXPECT_EQ(r.send(keyDown(c.key, c.mods)), c.used) << int(c.key);
    EXPECT_NEAR(value(0), c.want, 1e-12) << int(c.key);
    if (c.want != 0.25) {
      EXPECT_EQ(r.params->take().size(), 3u) << int(c.key);
    }
  }
  r.s().focus = w(1);
  r.params->values[1] = 0.5;
  EXPECT_TRUE(r.send(keyDown(native::KeyPageUp)));
  EXPECT_DOUBLE_EQ(value(1), 8.0 / 14);
  EXPECT_TRUE(r.send(keyDown(native::KeyDown, native::ModShift)));
  EXPECT_DOUBLE_EQ(value(1), 0.5);
}

TEST_F(Input, TabOrder) {
  Dial extra = dialAt(0, 500, 100, 40, 160);
  extra.Enabled = [] { return false; };
  r.s().layout.Controls.push_back(extra);
  auto b = newBase(extra, r.source, "");
  r.s().widgets.push_back(std::move(*buildDial(extra, std::move(*b))));

  EXPECT_TRUE(r.send(keyDown(native::KeyTab)));
  EXPECT_EQ(r.s().focus, w(0));
  EXPECT_TRUE(r.send(keyDown(native::KeyTab)));
  EXPECT_EQ(r.s().focus, w(1));
  EXPECT_TRUE(r.send(keyDown(native::KeyTab)));  // skips the disabled one and wraps
  EXPECT_EQ(r.s().focus, w(0));
  r.s().focus = nullptr;
  EXPECT_TRUE(r.send(keyDown(native::KeyTab, native::ModShift)));
  EXPECT_EQ(r.s().focus, w(1));
  EXPECT_TRUE(r.send(keyDown(native::KeyBackTab)));
  EXPECT_EQ(r.s().focus, w(0));
  r.s().focus = nullptr;
  EXPECT_FALSE(r.send(keyDown(native::KeyUp)));
}

class Entry : public Input {
 protected:
  void openOn(size_t i) {
    r.s().focus = w(i);
    ASSERT_TRUE(r.send(keyDown(native::KeyEnter)));
    ASSERT_TRUE(r.s().entry.has_value());
  }
  std::string text() { return utf8(r.s().entry->text); }
  void type(std::string_view s) {
    for (char32_t c : runes(s)) EXPECT_TRUE(r.send(typedRune(c)));
  }
};

TEST_F(Entry, OpensWithEverythingSelected) {
  openOn(0);
  EXPECT_EQ(text(), "0.25");
  EXPECT_EQ(r.s().entry->anchor, 0);
  EXPECT_EQ(r.s().entry->caret, 4);
  EXPECT_EQ(r.s().entry->before, "0.25");
}

TEST_F(Entry, TypedValueIsApplied) {
  openOn(0);
  type("0.6");
  EXPECT_EQ(text(), "0.6");
  EXPECT_TRUE(r.send(keyDown(native::KeyEnter)));
  EXPECT_FALSE(r.s().entry.has_value());
  EXPECT_EQ(r.params->take(), (Calls{"begin 0", "perform 0 0.6", "end 0"}));
  EXPECT_DOUBLE_EQ(value(0), 0.6);

  openOn(1);  // the order dial reads its plain value
  EXPECT_EQ(text(), "2");
  type("7");
  r.params->take();
  EXPECT_TRUE(r.send(keyDown(native::KeyTab)));
  EXPECT_EQ(r.params->take(), (Calls{"begin 1", "perform 1 0.35714285714285715", "end 1"}));
  EXPECT_EQ(r.s().focus, w(0));
}

TEST_F(Entry, UnchangedEscapedOrBadTextSendsNothing) {
  openOn(0);
  EXPECT_TRUE(r.send(keyDown(native::KeyEnter)));
  openOn(0);
  type("0.9");
  EXPECT_TRUE(r.send(keyDown(native::KeyEscape)));
  EXPECT_FALSE(r.s().entry.has_value());
  openOn(0);
  type("loud");
  EXPECT_TRUE(r.send(keyDown(native::KeyEnter)));
  EXPECT_TRUE(r.params->take().empty());
  EXPECT_DOUBLE_EQ(value(0), 0.25);
}

TEST_F(Entry, HoldsAtMost24Characters) {
  openOn(0);
  type(std::string(25, '1'));
  EXPECT_EQ(text(), std::string(24, '1'));
  r.s().entry->anchor = 2;
  r.s().entry->caret = 4;
  type("23");  // a selection may be replaced by as much as fits
  EXPECT_EQ(text(), "11" + std::string("23") + std::string(20, '1'));
  EXPECT_EQ(r.s().entry->caret, 4);
}

TEST_F(Entry, CaretKeysAndErasing) {
  openOn(0);  // "0.25", all selected
  struct Step {
    native::Event ev;
    const char* text;
    intptr_t anchor, caret;
  } steps[] = {
      {keyDown(native::KeyLeft), "0.25", 3, 3},
      {keyDown(native::KeyHome, native::ModShift), "0.25", 3, 0},
      {keyDown(native::KeyDelete), "5", 0, 0},
      {keyDown(native::KeyBackspace), "5", 0, 0},
      {keyDown(native::KeyEnd), "5", 1, 1},
      {keyDown(native::KeyRight), "5", 1, 1},
      {keyDown(native::KeyBackspace), "", 0, 0},
      {typedRune(U'\u00e9'), "\u00e9", 1, 1},
  };
  for (const auto& s : steps) {
    EXPECT_TRUE(r.send(s.ev));
    EXPECT_EQ(text(), s.text);
    EXPECT_EQ(r.s().entry->anchor, s.anchor) << s.text;
    EXPECT_EQ(r.s().entry->caret, s.caret) << s.text;
  }
  EXPECT_TRUE(r.send(wheelAt(100, 100, 1)));  // ignored while typing
  EXPECT_TRUE(r.params->take().empty());
}

TEST_F(Entry, ClipboardShortcuts) {
  openOn(0);
  auto ctrl = [](char c) { return keyDown(native::KeyNone, native::ModControl, c - 'a' + 1, uint32_t(c)); };
  EXPECT_TRUE(r.send(ctrl('c')));
  EXPECT_EQ(r.window.clipboard, (std::vector<std::string>{"0.25"}));
  EXPECT_TRUE(r.send(ctrl('x')));
  EXPECT_EQ(text(), "");
  EXPECT_TRUE(r.send(ctrl('q')));  // used, inserts nothing
  EXPECT_EQ(text(), "");
  EXPECT_TRUE(r.send(keyDown(native::KeyNone, native::ModControl, 'V', 'V')));
  EXPECT_EQ(r.window.clipboardRequests, 1);
  native::Event paste;
  paste.Kind = native::EventClipboard;
  paste.Ok = true;
  paste.Text = "  \t 440 Hz \r\nmore\n";
  EXPECT_TRUE(r.send(paste));
  EXPECT_EQ(text(), "440 Hz");
  r.s().entry->anchor = 0;
  paste.Text = "\u00a0440 Hz\u3000\n";
  EXPECT_TRUE(r.send(paste));
  EXPECT_EQ(text(), "440 Hz");
  paste.Ok = false;
  EXPECT_FALSE(r.send(paste));
  type("\x01");
  EXPECT_EQ(text(), "440 Hz");
  EXPECT_TRUE(r.send(ctrl('a')));
  EXPECT_EQ(r.s().entry->anchor, 0);
  EXPECT_EQ(r.s().entry->caret, 6);

  native::Event equivalent;
  equivalent.Kind = native::EventKeyEquivalent;
  equivalent.Mods = native::ModMeta | native::ModCapsLock;
  equivalent.Rune = 'C';
  EXPECT_TRUE(r.send(equivalent));
  EXPECT_EQ(r.window.clipboard.back(), "440 Hz");
  equivalent.Mods = native::ModMeta | native::ModShift;
  EXPECT_FALSE(r.send(equivalent));
  r.s().entry.reset();
  equivalent.Mods = native::ModMeta;
  EXPECT_FALSE(r.send(equivalent));
}

TEST_F(Entry, PressesPlaceTheCaretOrApply) {
  openOn(0);
  rect f = *w(0)->field();
  r.send(pointer(EventPointerDown, f.x + 1, f.y + 10));  // left of the text: caret to 0
  EXPECT_EQ(r.s().entry->caret, 0);
  EXPECT_EQ(r.s().entry->anchor, 0);
  r.send(pointer(EventPointerUp, f.x + 1, f.y + 10));
  r.later(100);
  r.send(pointer(EventPointerDown, f.x + 1, f.y + 10));  // double: select all
  EXPECT_EQ(r.s().entry->caret, 4);
  EXPECT_EQ(r.s().entry->anchor, 0);
  type("0.5");
  r.later(1000);
  press(300, 100);  // anywhere else applies, then presses
  EXPECT_FALSE(r.s().entry.has_value());
  EXPECT_DOUBLE_EQ(value(0), 0.5);
  EXPECT_EQ(r.s().held, w(1));
  up(300, 100);
}

TEST_F(Entry, FocusLossApplies) {
  openOn(0);
  type("0.75");
  native::Event out;
  out.Kind = native::EventFocusOut;
  EXPECT_FALSE(r.send(out));
  EXPECT_DOUBLE_EQ(value(0), 0.75);
  EXPECT_EQ(r.s().focus, nullptr);
}

// An open entry holds the keyboard, and every way it closes gives it back, once.
TEST_F(Entry, HoldsTheKeyboardUntilItCloses) {
  native::Event focusOut;
  focusOut.Kind = native::EventFocusOut;
  rect f = *w(0)->field();
  struct route {
    const char* what;
    std::function<void()> close;
  } routes[] = {
      {"Return", [&] { r.send(keyDown(native::KeyEnter)); }},
      {"Tab", [&] { r.send(keyDown(native::KeyTab)); }},
      {"Escape", [&] { r.send(keyDown(native::KeyEscape)); }},
      {"a press on another dial", [&] { press(300, 100), up(300, 100); }},
      {"a press on the background", [&] { r.send(pointer(EventPointerDown, 500, 10)); }},
      {"focus loss", [&] { r.send(focusOut); }},
      {"detaching", [&] { r.panel->Detach(); }},
  };
  for (const route& k : routes) {
    r.window.holds = r.window.returns = 0;
    r.later(1000);
    r.send(pointer(EventPointerDown, f.x + f.w / 2, f.y + 10));  // a press on the value field opens it
    ASSERT_TRUE(r.s().entry.has_value()) << k.what;
    type("0.3");
    EXPECT_TRUE(r.window.holding) << k.what;
    EXPECT_EQ(r.window.holds, 1) << k.what;
    k.close();
    EXPECT_FALSE(r.s().entry.has_value()) << k.what;
    EXPECT_FALSE(r.window.holding) << k.what;
    EXPECT_EQ(r.window.returns, 1) << k.what;
    if (!r.s().window) r.panel->Attach(&r.window);
  }
  // Without an entry nothing is held or given back.
  r.window.holds = r.window.returns = 0;
  openOn(0);
  r.send(keyDown(native::KeyEnter));
  press(100, 100);
  up(100, 100);
  r.send(keyDown(native::KeyUp));
  r.send(focusOut);
  r.panel->Detach();
  EXPECT_EQ(r.window.holds, 1);
  EXPECT_EQ(r.window.returns, 1);
}

TEST_F(Input, FocusAndCaptureLossEndTheDrag) {
  for (auto kind : {native::EventFocusOut, native::EventCaptureLost}) {
    press(100, 100);
    native::Event ev;
    ev.Kind = kind;
    EXPECT_FALSE(r.send(ev));
    EXPECT_EQ(r.s().held, nullptr);
    EXPECT_EQ(r.params->take(), (Calls{"begin 0", "end 0"}));
    r.later(1000);
  }
}

TEST_F(Input, KeysWhileDraggingAreNotUsed) {
  r.s().focus = w(0);
  press(100, 100);
  EXPECT_FALSE(r.send(keyDown(native::KeyUp)));
  up(100, 100);
}

class recordingInput : public InputHandler {
 public:
  bool use = false;
  int cancels = 0;
  std::vector<native::EventKind> seen;
  void Cancel() override { cancels++; }
  bool Event(Window&, const native::Event& ev) override {
    seen.push_back(ev.Kind);
    return use;
  }
};

TEST_F(Input, RawInputHandlerSeesEventsFirst) {
  auto in = std::make_shared<recordingInput>();
  r.s().layout.Input = in;
  r.s().focus = w(0);
  in->use = true;
  EXPECT_TRUE(r.send(pointer(EventPointerDown, 500, 300)));
  EXPECT_EQ(r.s().focus, nullptr);
  in->use = false;
  press(100, 100);
  EXPECT_EQ(r.s().held, w(0));
  moveTo(100, 90);  // not offered while a widget is held
  up(100, 90);
  EXPECT_EQ(in->seen, (std::vector<native::EventKind>{EventPointerDown, EventPointerDown}));
  r.panel->Detach();
  EXPECT_EQ(in->cancels, 1);
}

}  // namespace
}  // namespace nuvrel::panelkit
