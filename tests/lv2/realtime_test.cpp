// run and connect_port on the audio thread take no lock and ask the heap for nothing: control
// values that move between runs, runs of a frame, of none and longer than the block length set
// up, in place or not, with the host's maximum or without any feature, and with the inline
// display's queue_draw to call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lv2/classes.h"
#include "tests/lv2/host.h"
#include "tests/support/realtime_counter.h"

namespace nuvrel::lv2test {
namespace {

struct hostRow {
  const char* label;
  Features features;
};

const hostRow hosts[] = {
    {"NoFeatures", {.map = false}},
    {"MaximumOf256", {.maxBlockLength = 256, .boundedBlockLength = true}},
    {"QueueDraw", {.queueDraw = true}},
};

constexpr uint32_t runs[] = {256, 1, 0, 17, 20000, 256, 3};

using Case = std::tuple<int, const char*>;

class RealtimeTest : public testing::TestWithParam<Case> {};

TEST_P(RealtimeTest, RunTakesNoLockAndNoHeapMemory) {
  if (!testsupport::RealtimeCountersAvailable()) GTEST_SKIP() << "the sanitizer runtime stands in for these calls";
  const auto& [hi, uri] = GetParam();
  Host h(uri, 48000, hosts[hi].features);
  h.Activate();
  const Signal in = TestSignal(40000, 48000);
  Signal out = in;
  float* frequency = &h.Control("frequency");
  float* order = &h.Control("order");
  float* low = &h.Control("low_distortion");
  // Every value each run sees once before counting: the first design of each order may take
  // what a later one does not.
  auto pass = [&] {
    size_t at = 0;
    for (size_t k = 0; k < 40; ++k) {
      const uint32_t n = runs[k % std::size(runs)];
      *frequency = 50.0f + 300.0f * float(k % 7);
      *order = 2.0f + float(k % 5);
      *low = float(k % 3) * 40.0f;
      if (at + n > in.Frames()) at = 0;
      h.Run(in, out, at, n, k % 2 == 0);
      at += n;
    }
  };
  pass();
  const int draws = h.QueueDraws();
  testsupport::RealtimeGuard guard;
  pass();
  guard.Stop();
  EXPECT_EQ(guard.HeapCalls(), 0u);
  EXPECT_EQ(guard.Locks(), 0u);
  if (hosts[hi].features.queueDraw) {
    EXPECT_GT(h.QueueDraws(), draws) << "the counted runs told the host";
  }
}

std::string caseName(const testing::TestParamInfo<Case>& info) {
  const auto& [hi, uri] = info.param;
  return std::string(hosts[hi].label) + "_" + labelOf(uri);
}

INSTANTIATE_TEST_SUITE_P(Classes, RealtimeTest,
                         testing::Combine(testing::Range(0, int(std::size(hosts))), testing::ValuesIn(uris)), caseName);

}  // namespace
}  // namespace nuvrel::lv2test
