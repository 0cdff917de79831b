#include "ui/native/keysyms.h"

namespace nuvrel::native {

Key keysymKey(uint32_t sym) {
  if (sym >= 0xFFBE && sym <= 0xFFC9) return static_cast<Key>(KeyF1 + (sym - 0xFFBE));
  switch (sym) {
    case 0x0020: return KeySpace;
    case 0xFE20: return KeyBackTab;
    case 0xFF08: return KeyBackspace;
    case 0xFF09: return KeyTab;
    case 0xFF0D:
    case 0xFF8D: return KeyEnter;
    case 0xFF1B: return KeyEscape;
    case 0xFF50:
    case 0xFF95: return KeyHome;
    case 0xFF51:
    case 0xFF96: return KeyLeft;
    case 0xFF52:
    case 0xFF97: return KeyUp;
    case 0xFF53:
    case 0xFF98: return KeyRight;
    case 0xFF54:
    case 0xFF99: return KeyDown;
    case 0xFF55:
    case 0xFF9A: return KeyPageUp;
    case 0xFF56:
    case 0xFF9B: return KeyPageDown;
    case 0xFF57:
    case 0xFF9C: return KeyEnd;
    case 0xFF63:
    case 0xFF9E: return KeyInsert;
    case 0xFFFF:
    case 0xFF9F: return KeyDelete;
    default: return KeyNone;
  }
}

int32_t keysymRune(uint32_t sym) {
  if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF)) return static_cast<int32_t>(sym);
  if (sym >= 0x1000100 && sym <= 0x110FFFF) return static_cast<int32_t>(sym - 0x1000000);
  if (sym == 0x20AC) return 0x20AC;
  if (sym == 0xFF80) return ' ';
  if (sym >= 0xFFAA && sym <= 0xFFAF) return "*+,-./"[sym - 0xFFAA];
  if (sym >= 0xFFB0 && sym <= 0xFFB9) return static_cast<int32_t>('0' + (sym - 0xFFB0));
  return 0;
}

keysymCase convertKeysymCase(uint32_t sym) {
  if (sym >= 'A' && sym <= 'Z') return {sym + 32, sym};
  if (sym >= 'a' && sym <= 'z') return {sym, sym - 32};
  if (sym >= 0xC0 && sym <= 0xDE && sym != 0xD7) return {sym + 32, sym};
  if (sym >= 0xE0 && sym <= 0xFE && sym != 0xF7) return {sym, sym - 32};
  if (sym >= 0x1000041 && sym <= 0x100005A) return {sym + 32, sym};
  if (sym >= 0x1000061 && sym <= 0x100007A) return {sym, sym - 32};
  return {sym, sym};
}

}  // namespace nuvrel::native
