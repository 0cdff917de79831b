#include "tests/xvfb/xvfb.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace nuvrel::xvfb {
namespace {

TEST(Server, ServesDepthsAndStops) {
  for (int depth : {24, 16, 8}) {
    auto server = Server::Start({.Width = 320, .Height = 200, .Depth = depth});
    ASSERT_TRUE(server.has_value()) << server.error().Text();
    auto host = Host::Connect((*server)->Display());
    ASSERT_TRUE(host.has_value()) << host.error().Text();
    EXPECT_EQ((*host)->Screen().root_depth, depth);
    EXPECT_EQ((*host)->Screen().width_in_pixels, 320);
    EXPECT_NE((*host)->CreateWindow(10, 10), 0u);

    (*server)->Use();
    EXPECT_EQ(std::string(std::getenv("DISPLAY")), (*server)->Display());
    (*server)->Stop();
    (*server)->Stop();
    // Another server may take the freed display number at once, so only the old
    // connection tells that this one is gone.
    (*host)->Sync();
    EXPECT_NE(xcb_connection_has_error((*host)->Conn()), 0);
  }
}

TEST(Server, TwoAtOnceGetTheirOwnDisplays) {
  auto a = Server::Start();
  auto b = Server::Start();
  ASSERT_TRUE(a && b);
  EXPECT_NE((*a)->Display(), (*b)->Display());
}

// The counting tests rest on this: requests with and without replies count once each.
TEST(Server, RequestsDuringCountsEveryRequest) {
  auto server = Server::Start({.Width = 64, .Height = 64});
  ASSERT_TRUE(server.has_value()) << server.error().Text();
  auto host = Host::Connect((*server)->Display());
  ASSERT_TRUE(host.has_value()) << host.error().Text();
  xcb_connection_t* c = (*host)->Conn();
  EXPECT_EQ(RequestsDuring(c, [] {}), 0u);
  EXPECT_EQ(RequestsDuring(c, [&] { (*host)->Sync(); }), 1u);
  EXPECT_EQ(RequestsDuring(c, [&] {
              xcb_bell(c, 0);
              xcb_flush(c);
              (*host)->Sync();
            }),
            2u);
}

}  // namespace
}  // namespace nuvrel::xvfb
