#pragma once
// The process-wide CLIPBOARD owner. Other clients may ask for the copied text at any moment,
// also while no editor is pumping, so the owner answers on a connection and thread of its own
// and outlives every window.
#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/errors/errors.h"

namespace nuvrel::native {

inline constexpr size_t maxClipboardBytes = 65536;

extern const errors::Error errClipboardText;     // "native: clipboard text empty or too long"
extern const errors::Error errClipboardRefused;  // "native: clipboard ownership refused"

// Offers text on CLIPBOARD, creating the owner on first use.
errors::Error clipboardSetText(std::string_view text);

// The owner's window, 0 while there is no owner.
uint32_t clipboardOwnerWindow();

// Shuts the owner down, if there is one, and waits until its thread has ended.
void clipboardShutdown();

class x11Window;
// Finishes the window's pending paste with the owner's answer.
void x11HandleSelectionNotify(x11Window& win, const xcb_selection_notify_event_t& ev);

// UTF-8 as Latin-1: one byte per character, '?' for characters above U+00FF and for bytes
// that do not decode. latin1 tells whether no character had to be replaced.
std::string latin1FromUTF8(std::string_view s, bool* latin1 = nullptr);
std::string utf8FromLatin1(std::string_view s);

}  // namespace nuvrel::native
