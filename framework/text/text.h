#pragma once
// Text helpers shared by every package: message formatting and the fixed-size host text fields.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace nuvrel::text {

// printf-style formatting into a string (for %d, %s, %.2f and the like).
std::string Sprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// A double-quoted text with escapes (the %q form of messages).
std::string Quote(std::string_view s);

// A float in its shortest round-trip form (the %v and %g forms of messages): "20000",
// "0.25", "1e+06", "1.5e-05", "NaN", "+Inf", "-Inf".
std::string FormatFloat(double v);
// Bytes as upper-case hexadecimal digits, two a byte (class IDs as hosts list them).
std::string UpperHex(std::span<const uint8_t> bytes);

// Whether a and b are equal with ASCII letters compared case-insensitively.
bool EqualFold(std::string_view a, std::string_view b);

// UTF-8 into an 8-bit host field of n bytes: cut back to a whole character, always
// zero-terminated, the rest zero-filled.
void copyStringToChar8(char* field, size_t n, std::string_view s);

// UTF-8 into a UTF-16 host field of n units: at most n-1 units, never ending on a leading
// surrogate, then one zero unit; units after that zero are left alone.
void putUTF16(char16_t* field, size_t n, std::string_view s);
// The units before the first zero (or all n) as UTF-8; unpaired surrogates become U+FFFD.
std::string takeUTF16(const char16_t* field, size_t n);

// The code point of the UTF-8 sequence at s[i], advancing i past it. A byte that does not start
// a valid, shortest-form sequence reads as U+FFFD and is passed on its own.
char32_t NextRune(std::string_view s, size_t& i);

// UTF-8 decoding used by the converters: invalid bytes decode as U+FFFD, one byte each.
std::u16string ToUTF16(std::string_view s);
std::string FromUTF16(std::u16string_view s);

}  // namespace nuvrel::text
