#include "framework/plugin/guard.h"

#include <execinfo.h>

#include <cstdio>

#include "framework/errors/errors.h"

namespace nuvrel::plugin {

std::string faultText(std::exception_ptr fault) {
  try {
    std::rethrow_exception(fault);
  } catch (const errors::Fault& f) {
    return f.Err().Text();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown fault";
  }
}

void logFault(const char* label, std::exception_ptr fault) noexcept {
  try {
    const std::string what = faultText(fault);
    void* frames[64];
    const int n = backtrace(frames, 64);
    std::string stack;
    if (char** names = backtrace_symbols(frames, n)) {
      for (int i = 0; i < n; ++i) {
        if (i) stack += '\n';
        stack += names[i];
      }
      free(names);
    }
    fprintf(stderr, "nuvrel: panic in %s: %s\n%s\n", label, what.c_str(), stack.c_str());
    fflush(stderr);
  } catch (...) {
    fprintf(stderr, "nuvrel: panic in %s\n", label);
  }
}

}  // namespace nuvrel::plugin
