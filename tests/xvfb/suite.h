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

}  // namespace nuvrel::xvfb
