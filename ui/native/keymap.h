#pragma once
// The X keyboard map and the per-display key state that the window's key handling keeps.
#include <xcb/xcb.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/errors/errors.h"

namespace nuvrel::native {

inline constexpr uint16_t x11ShiftMask = 1;
inline constexpr uint16_t x11LockMask = 2;
inline constexpr uint16_t x11ControlMask = 4;

struct x11Keymap {
  uint8_t minKeycode = 0;
  uint8_t perCode = 0;
  std::vector<uint32_t> syms;  // perCode entries per keycode from minKeycode on
  uint16_t numLock = 0;        // modifier bit acting as Num_Lock, 0 when none
  uint16_t modeSwitch = 0;     // modifier bit acting as Mode_switch, 0 when none
  bool lockIsCaps = false;
  bool lockIsShift = false;

  // The keysym in a column of a keycode's row, 0 outside the table.
  uint32_t at(uint8_t code, int column) const;
  // Sets the four modifier roles from the 8 modifier rows of perModifier keycodes each.
  void setModifierRoles(const uint8_t* keycodes, int perModifier);
  // The keysym a keycode gives in a state, by the core protocol rules.
  uint32_t keysym(uint8_t code, uint16_t state) const;
};

// Reads the keyboard and modifier mappings of the connection's whole keycode range.
errors::Result<x11Keymap> loadKeyboardMap(xcb_connection_t* conn);

// One key event as the server stamps it; forwarded events come back with the same stamp.
struct x11KeyID {
  bool press = false;
  uint8_t code = 0;
  uint32_t time = 0;
  friend bool operator==(const x11KeyID&, const x11KeyID&) = default;
};

struct x11HeldKey {
  bool forwarded = false;  // this press sequence goes to the host
  bool down = false;
  uint32_t target = 0;  // window to forward to, 0 for none
  uint32_t child = 0;   // child named in forwarded events
  uint32_t mask = 0;    // event mask to send with
};

inline constexpr size_t x11EchoLimit = 8;

// Key events this window forwarded and may get back, oldest first.
class x11EchoList {
 public:
  // Records a forwarded event, dropping the oldest when full.
  void push(x11KeyID id);
  // Removes the entry equal to id, keeping the others' order; false when there is none.
  bool take(x11KeyID id);
  void clear() { n_ = 0; }
  size_t size() const { return n_; }
  x11KeyID operator[](size_t i) const { return ids_[i]; }

 private:
  // Drops entry i, moving the later ones up.
  void removeAt(size_t i);

  std::array<x11KeyID, x11EchoLimit> ids_{};
  size_t n_ = 0;
};

}  // namespace nuvrel::native
