// The vector paths against the scalar one, bit for bit: outputs and the cuts' states.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <span>
#include <vector>

#include "pkg/framework/process/context.h"
#include "plugins/distortion/tarnwick/host_change_test.h"
#include "plugins/distortion/tarnwick/processor.h"

namespace tarnwick {
namespace {

namespace process = nuvrel::process;

using stereo = std::array<std::vector<float>, 2>;

constexpr audioPath vectorPaths[] = {audioPath::sse2, audioPath::avx2};

const char* nameOf(audioPath p) {
  return p == audioPath::scalar ? "scalar" : p == audioPath::sse2 ? "SSE2" : "AVX2";
}

stereo noise(size_t n, uint32_t seed, float amplitude = 1) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> d(-amplitude, amplitude);
  stereo s{std::vector<float>(n), std::vector<float>(n)};
  for (auto& ch : s)
    for (float& v : ch) v = d(gen);
  return s;
}

// The first frame where two signals differ in any bit (NaN and the sign of zero count), or none.
std::string firstDifference(const stereo& a, const stereo& b) {
  for (size_t ch = 0; ch < 2; ch++) {
    if (a[ch].size() != b[ch].size()) return "lengths differ";
    for (size_t i = 0; i < a[ch].size(); i++) {
      if (std::bit_cast<uint32_t>(a[ch][i]) != std::bit_cast<uint32_t>(b[ch][i])) {
        return testing::PrintToString(a[ch][i]) + " vs " + testing::PrintToString(b[ch][i]) + " in channel " +
               std::to_string(ch) + " at frame " + std::to_string(i);
      }
    }
  }
  return "";
}

// Every state and coefficient of the eight cuts, as bits.
std::vector<uint64_t> cutBits(const processor& p) {
  std::vector<uint64_t> bits;
  auto add = [&bits](const auto& cut) {
    for (const auto& s : cut.Sections()) {
      for (double v : {s.State()[0], s.State()[1], s.C.B0, s.C.B1, s.C.B2, s.C.A1, s.C.A2})
        bits.push_back(std::bit_cast<uint64_t>(v));
    }
  };
  for (size_t ch = 0; ch < 2; ch++) {
    for (size_t stage = 0; stage < 2; stage++) {
      if (p.ed.cuts == cutKind::legacyButterworth) {
        add(p.legacyChannels[ch].low[stage]);
        add(p.legacyChannels[ch].high[stage]);
      } else {
        add(p.channels[ch].low[stage]);
        add(p.channels[ch].high[stage]);
      }
    }
  }
  return bits;
}

// ---------------------------------------------------------------------------------------------
// Kernels on their own: every order, including those the controls never reach.

// One processor whose cuts the test designs itself, run a piece at a time on one path.
struct kernelBench {
  explicit kernelBench(int edition, audioPath path)
      : p(std::make_unique<processor>(edition)), ctx(process::NewContext(1024, &p->GetParameters())) {
    EXPECT_FALSE(p->Initialize(48000, 1024));
    EXPECT_TRUE(p->usePath(path));
    vector = path != audioPath::scalar;
  }

  void piece(stereo& buffers, size_t begin, size_t end, processor::gains low, processor::gains high, double sign) {
    ctx->Input = {buffers[0], buffers[1]};
    ctx->Output = {buffers[0], buffers[1]};
    if (vector) {
      ASSERT_NE(p->kernel, nullptr);
      p->processLanes(*ctx, begin, end, low, high, sign);
    } else {
      p->processScalar(*ctx, begin, end, low, high, sign);
    }
  }

  std::unique_ptr<processor> p;
  std::unique_ptr<process::Context> ctx;
  bool vector = false;
};

TEST(Lanes, EveryOrderMatchesTheScalarCuts) {
  // Frequencies in the bass, the middle and the treble, and (for the main cut) at and above half
  // the rate, where the low cut passes and the high cut has a gain of 0.
  const double frequencies[] = {35, 1000, 15000, 24000, 30000};
  const stereo in = noise(700, 3, 0.9f);
  for (int edition = 0; edition < 3; edition++) {
    for (audioPath path : vectorPaths) {
      if (!runsOn(path)) continue;
      for (int order = 0; order <= maxLaneOrder; order++) {
        for (double f : frequencies) {
          SCOPED_TRACE(testing::Message() << "edition " << edition << " " << nameOf(path) << " order " << order
                                          << " at " << f << " Hz");
          kernelBench scalar(edition, audioPath::scalar), lanes(edition, path);
          stereo want = in, got = in;
          const processor::gains low{0.7, 0.3}, high{0.2, 0.8};
          const double sign = order % 2 ? -1 : 1;
          size_t begin = 0;
          // Three designs at the order, each over pieces of a few lengths: the states carry over.
          for (double scale : {1.0, 1.3, 0.8}) {
            for (kernelBench* b : {&scalar, &lanes}) b->p->configure(order, f * scale);
            for (size_t length : {1, 31, 200}) {
              scalar.piece(want, begin, begin + length, low, high, sign);
              lanes.piece(got, begin, begin + length, low, high, sign);
              begin += length;
            }
          }
          EXPECT_EQ(firstDifference(got, want), "");
          EXPECT_EQ(cutBits(*lanes.p), cutBits(*scalar.p));
        }
      }
    }
  }
}

}  // namespace
}  // namespace tarnwick
