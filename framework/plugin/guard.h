#pragma once
// The fault guard: nothing thrown by plug-in code may cross into the host. A fault is logged
// with its call label and a stack trace, and the call answers its fault value.
#include <exception>
#include <string>

namespace nuvrel::plugin {

// Writes "nuvrel: panic in <label>: <fault>\n<stack>\n" to standard error.
void logFault(const char* label, std::exception_ptr fault) noexcept;
std::string faultText(std::exception_ptr fault);

template <class R, class F>
R Guard(const char* label, R faultValue, F&& f) noexcept {
  try {
    return f();
  } catch (...) {
    logFault(label, std::current_exception());
    return faultValue;
  }
}

template <class F>
void GuardVoid(const char* label, F&& f) noexcept {
  try {
    f();
  } catch (...) {
    logFault(label, std::current_exception());
  }
}

}  // namespace nuvrel::plugin
