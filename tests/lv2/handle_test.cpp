// A UI given the plug-in's handle through the host's instance-access feature finds the runtime
// instance at it, holding what the last run took from the ports.
#include <gtest/gtest.h>

#include "lv2/wrapper/handle.h"
#include "tests/lv2/classes.h"
#include "tests/lv2/host.h"

namespace nuvrel::lv2test {
namespace {

TEST(LV2HandleTest, LeadsToTheInstanceTheRunsFeed) {
  for (const char* uri : uris) {
    SCOPED_TRACE(uri);
    Host h(uri);
    h.Control("frequency") = 500;
    h.Control("order") = 9;
    h.Activate();
    const Signal in = TestSignal(64, 48000);
    Signal out = in;
    h.Run(in, out, 0, 64, false);
    const auto* shared = static_cast<const lv2::SharedHandle*>(lilv_instance_get_handle(h.Instance()));
    ASSERT_NE(shared->instance, nullptr);
    param::Registry& params = shared->instance->Parameters();
    EXPECT_NEAR(params.Get(0)->GetPlain(), 500, 1e-3);
    EXPECT_NEAR(params.Get(1)->GetPlain(), 9, 1e-6);
  }
}

}  // namespace
}  // namespace nuvrel::lv2test
