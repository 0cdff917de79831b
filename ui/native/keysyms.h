#pragma once
// What an X keysym means to an editor: a named key, a typed character and its case forms.
#include <cstdint>

#include "ui/native/event.h"

namespace nuvrel::native {

inline constexpr uint32_t keysymCapsLock = 0xFFE5;
inline constexpr uint32_t keysymShiftLock = 0xFFE6;
inline constexpr uint32_t keysymNumLock = 0xFF7F;
inline constexpr uint32_t keysymModeSwitch = 0xFF7E;

// The named key of a keysym, KeyNone for characters and unknown keys.
Key keysymKey(uint32_t sym);
// The character a keysym types, 0 when it types none.
int32_t keysymRune(uint32_t sym);

// Lower and upper form of a keysym; both equal sym when it has a single form.
struct keysymCase {
  uint32_t lower;
  uint32_t upper;
};
keysymCase convertKeysymCase(uint32_t sym);

inline bool isKeypadKeysym(uint32_t sym) { return sym >= 0xFF80 && sym <= 0xFFBD; }

}  // namespace nuvrel::native
