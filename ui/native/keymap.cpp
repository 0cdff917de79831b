#include "ui/native/keymap.h"

#include <cstdlib>

#include "ui/native/keysyms.h"
#include "ui/native/x11.h"

namespace nuvrel::native {

uint32_t x11Keymap::at(uint8_t code, int column) const {
  if (code < minKeycode || column < 0 || column >= perCode) return 0;
  size_t i = size_t(code - minKeycode) * perCode + size_t(column);
  return i < syms.size() ? syms[i] : 0;
}

void x11Keymap::setModifierRoles(const uint8_t* keycodes, int perModifier) {
  numLock = 0;
  modeSwitch = 0;
  lockIsCaps = false;
  lockIsShift = false;
  for (int row = 0; row < 8; row++) {
    for (int k = 0; k < perModifier; k++) {
      uint8_t code = keycodes[row * perModifier + k];
      if (code == 0) continue;
      for (int col = 0; col < perCode; col++) {
        uint32_t sym = at(code, col);
        if (row == 1) {
          if (sym == keysymCapsLock) lockIsCaps = true;
          if (sym == keysymShiftLock) lockIsShift = true;
        } else if (row >= 3) {
          if (sym == keysymNumLock) numLock = uint16_t(1u << row);
          if (sym == keysymModeSwitch) modeSwitch = uint16_t(1u << row);
        }
      }
    }
  }
}

uint32_t x11Keymap::keysym(uint8_t code, uint16_t state) const {
  int col = 0;
  if (modeSwitch != 0 && (state & modeSwitch) != 0 && (at(code, 2) != 0 || at(code, 3) != 0)) col = 2;
  uint32_t first = at(code, col);
  uint32_t second = at(code, col + 1);
  if (second == 0) {
    keysymCase c = convertKeysymCase(first);
    if (c.lower != c.upper) {
      first = c.lower;
      second = c.upper;
    } else {
      second = first;
    }
  }
  bool shift = (state & x11ShiftMask) != 0;
  bool lock = (state & x11LockMask) != 0;
  if (numLock != 0 && (state & numLock) != 0 && isKeypadKeysym(second)) {
    if (!shift && (!lock || !lockIsShift)) return second;
    return first;
  }
  if (!shift && !lock) return first;
  if (!shift && lock && lockIsCaps) return convertKeysymCase(first).upper;
  if (shift) return lock && lockIsCaps ? convertKeysymCase(second).upper : second;
  if (lock && lockIsShift) return second;
  return first;
}

errors::Result<x11Keymap> loadKeyboardMap(xcb_connection_t* conn) {
  const xcb_setup_t* setup = xcb_get_setup(conn);
  if (setup == nullptr) return errors::Fail(x11Failure("GetKeyboardMapping", conn, nullptr));
  x11Keymap km;
  km.minKeycode = setup->min_keycode;
  uint8_t count = uint8_t(setup->max_keycode - setup->min_keycode + 1);

  xcb_generic_error_t* err = nullptr;
  x11Reply<xcb_get_keyboard_mapping_reply_t> kr(xcb_get_keyboard_mapping_reply(
      conn, xcb_get_keyboard_mapping(conn, setup->min_keycode, count), &err));
  if (!kr) return errors::Fail(x11Failure("GetKeyboardMapping", conn, err));
  km.perCode = kr->keysyms_per_keycode;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(kr.get());
  km.syms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(kr.get()));

  x11Reply<xcb_get_modifier_mapping_reply_t> mr(
      xcb_get_modifier_mapping_reply(conn, xcb_get_modifier_mapping(conn), &err));
  if (!mr) return errors::Fail(x11Failure("GetModifierMapping", conn, err));
  int per = mr->keycodes_per_modifier;
  if (xcb_get_modifier_mapping_keycodes_length(mr.get()) < 8 * per) per = 0;
  km.setModifierRoles(xcb_get_modifier_mapping_keycodes(mr.get()), per);
  return km;
}

void x11EchoList::removeAt(size_t i) {
  for (size_t j = i + 1; j < n_; j++) ids_[j - 1] = ids_[j];
  n_--;
}

void x11EchoList::push(x11KeyID id) {
  if (n_ == x11EchoLimit) removeAt(0);
  ids_[n_++] = id;
}

bool x11EchoList::take(x11KeyID id) {
  for (size_t i = 0; i < n_; i++) {
    if (ids_[i] == id) {
      removeAt(i);
      return true;
    }
  }
  return false;
}

}  // namespace nuvrel::native
