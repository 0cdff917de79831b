#pragma once
// The platform-neutral input record every native window hands to its handler.
#include <cstdint>
#include <string>

namespace nuvrel::native {

enum EventKind : uint8_t {
  EventNone = 0,
  EventExpose = 1,
  EventPointerDown = 2,
  EventPointerUp = 3,
  EventPointerMove = 4,
  EventPointerEnter = 5,
  EventPointerLeave = 6,
  EventWheel = 7,
  EventKeyDown = 8,
  EventKeyUp = 9,
  EventFocusIn = 10,
  EventFocusOut = 11,
  EventCaptureLost = 12,
  EventDestroyed = 13,
  EventClipboard = 14,
  EventBackingChanged = 15,
  EventKeyEquivalent = 16,
};

enum Button : uint8_t {
  ButtonNone = 0,
  ButtonLeft = 1,
  ButtonMiddle = 2,
  ButtonRight = 3,
  ButtonX1 = 4,
  ButtonX2 = 5,
};

// Held buttons: bit (1 << Button) for left, middle and right.
using ButtonMask = uint8_t;

using Modifiers = uint8_t;
inline constexpr Modifiers ModShift = 1;
inline constexpr Modifiers ModControl = 2;
inline constexpr Modifiers ModAlt = 4;
inline constexpr Modifiers ModMeta = 8;
inline constexpr Modifiers ModCapsLock = 16;

enum Key : uint8_t {
  KeyNone = 0,
  KeyLeft = 1,
  KeyRight = 2,
  KeyUp = 3,
  KeyDown = 4,
  KeyHome = 5,
  KeyEnd = 6,
  KeyPageUp = 7,
  KeyPageDown = 8,
  KeyTab = 9,
  KeyBackTab = 10,
  KeyEnter = 11,
  KeyEscape = 12,
  KeyBackspace = 13,
  KeyDelete = 14,
  KeyInsert = 15,
  KeySpace = 16,
  KeyF1 = 17,
  KeyF2 = 18,
  KeyF3 = 19,
  KeyF4 = 20,
  KeyF5 = 21,
  KeyF6 = 22,
  KeyF7 = 23,
  KeyF8 = 24,
  KeyF9 = 25,
  KeyF10 = 26,
  KeyF11 = 27,
  KeyF12 = 28,
};

struct Event {
  EventKind Kind = EventNone;
  // Pointer position in window pixels from the window's top left.
  double X = 0;
  double Y = 0;
  native::Button Button = ButtonNone;
  // Buttons held just before the event.
  ButtonMask Buttons = 0;
  Modifiers Mods = 0;
  // 1 for button presses, releases and wheel steps.
  intptr_t Clicks = 0;
  // Positive WheelY is up (away from the user), positive WheelX is right.
  double WheelX = 0;
  double WheelY = 0;
  bool Precise = false;
  native::Key Key = KeyNone;
  int32_t Rune = 0;
  bool Repeat = false;
  uint32_t RawButton = 0;
  uint32_t RawKey = 0;
  uint32_t RawState = 0;
  // Clipboard answer.
  std::string Text;
  bool Ok = false;

  uint32_t x11Keycode = 0;
  uint32_t X11Keycode() const { return x11Keycode; }
};

}  // namespace nuvrel::native
