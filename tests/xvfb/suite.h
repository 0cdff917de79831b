#pragma once
// A test suite with a private X server: started before the suite's first test and made the
// process's default display, ended after its last test.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/xvfb/xvfb.h"

namespace nuvrel::xvfb {

class ServerSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { startServer(); }
  static void TearDownTestSuite() { server.reset(); }
  // Without a server every test fails, saying why it did not start.
  void SetUp() override { ASSERT_TRUE(server) << startError; }

  // Starts the suite's server; false, with startError saying why, when it does not start.
  static bool startServer(Screen screen = {}) {
    auto s = Server::Start(screen);
    if (!s) {
      startError = s.error().Text();
      return false;
    }
    server = std::move(*s);
    server->Use();
    return true;
  }

  static inline std::unique_ptr<Server> server;
  static inline std::string startError;
};

// A suite whose tests each play the host on a connection of their own.
class HostSuite : public ServerSuite {
 protected:
  // Connects the host and maps its top-level window, the parent, of the given size.
  void connectHost(int width, int height) {
    auto h = Host::Connect(server->Display());
    ASSERT_TRUE(h.has_value()) << h.error().Text();
    host = std::move(*h);
    parent = host->CreateWindow(width, height);
    ASSERT_NE(parent, 0u);
  }

  std::unique_ptr<Host> host;
  xcb_window_t parent = 0;
};

}  // namespace nuvrel::xvfb
