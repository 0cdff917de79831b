// A loadable library that copies text through the native layer, so that a test can unload it
// while the clipboard owner is live.
#include <string_view>

#include "ui/native/clipboard.h"

extern "C" __attribute__((visibility("default"))) bool nativeCopy(const char* text) {
  return !nuvrel::native::clipboardSetText(std::string_view(text));
}
