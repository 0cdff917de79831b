#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <thread>

#include "tests/xvfb/xvfb.h"

namespace {

// Exit codes say which step failed; a crash of a thread left in unmapped code ends the
// process by a signal instead.
void copyThenUnload() {
  auto s = nuvrel::xvfb::Server::Start();
  if (!s) _exit(2);
  (*s)->Use();
  auto h = nuvrel::xvfb::Host::Connect((*s)->Display());
  if (!h) _exit(3);
  void* lib = dlopen(NUVREL_CLIPBOARD_MODULE, RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) _exit(4);
  auto copy = reinterpret_cast<bool (*)(const char*)>(dlsym(lib, "nativeCopy"));
  if (copy == nullptr || !copy("unloaded")) _exit(5);
  if (nuvrel::xvfb::SelectionOwner((*h)->Conn(), "CLIPBOARD") == XCB_NONE) _exit(6);
  dlclose(lib);
  // The server lets the selection go when it notices the owner's connection closed, which it may
  // do after answering a request another client sent meanwhile.
  bool released = false;
  for (int tries = 0; tries < 200 && !released; ++tries) {
    released = nuvrel::xvfb::SelectionOwner((*h)->Conn(), "CLIPBOARD") == XCB_NONE;
    if (!released) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Wake any owner thread that is still there.
  (*s)->Stop();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  _exit(released ? 0 : 7);
}

TEST(ClipboardUnload, UnloadingTheLibraryEndsTheOwnerFirst) {
  // Some builds (sanitizer runtimes, shared C++ runtime) make the library stay mapped.
  void* lib = dlopen(NUVREL_CLIPBOARD_MODULE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  dlclose(lib);
  if (void* still = dlopen(NUVREL_CLIPBOARD_MODULE, RTLD_NOW | RTLD_NOLOAD)) {
    dlclose(still);
    GTEST_SKIP() << "the library cannot be unloaded in this build";
  }
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(copyThenUnload(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
