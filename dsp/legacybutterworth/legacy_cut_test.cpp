#include "dsp/legacybutterworth/legacy_cut.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dsp/biquad/sections_test.h"
#include "dsp/linkwitzriley/cut.h"

namespace nuvrel::legacybutterworth {
namespace {

using biquad::testing::anyState;

void feed(LegacyCut& c, int n) {
  for (int i = 0; i < n; i++) c.ProcessSample64(std::sin(0.05 * i));
}

TEST(LegacyCut, OrderIsClamped) {
  struct Case {
    int order, want;
  };
  for (auto [order, want] : {Case{20, 16}, Case{16, 16}, Case{-3, 0}, Case{0, 0}, Case{7, 7}}) {
    LegacyCut c;
    c.Configure(1000, 44100, order, false);
    EXPECT_EQ(c.Order(), want) << order;
  }
  LegacyCut c;
  c.Configure(1000, 44100, 20, true);
  for (const auto& s : c.Sections()) EXPECT_NE(s.C.B2, 0);
}

TEST(LegacyCut, FifteenthOrderEndsInAFirstOrderSection) {
  LegacyCut c;
  c.Configure(1000, 44100, 15, true);
  for (int i = 0; i < 7; i++) EXPECT_NE(c.Sections()[i].C.A2, 0) << i;
  const auto& last = c.Sections()[7].C;
  EXPECT_EQ(last.B2, 0);
  EXPECT_EQ(last.A2, 0);
  EXPECT_EQ(last.B1, -last.B0);
}

TEST(LegacyCut, ZeroFrequencySilencesLowAndPassesHigh) {
  LegacyCut low, high;
  low.Configure(0, 44100, 10, false);
  high.Configure(0, 44100, 10, true);
  for (double x : {1.0, 1.0, -0.5, 0.3, 0.7, 1e-3}) {
    EXPECT_EQ(low.ProcessSample64(x), 0);
    EXPECT_EQ(high.ProcessSample64(x), x);
  }
}

TEST(LegacyCut, NoNyquistGuard) {
  // The main cut turns these into pass-through; the legacy one keeps designing.
  LegacyCut c;
  c.Configure(20000, 44100, 10, false);
  EXPECT_EQ(c.Order(), 10);
  EXPECT_GT(std::abs(c.Sections()[0].C.B0), 0.5);
  c.Configure(30000, 44100, 4, false);
  EXPECT_EQ(c.Order(), 4);
}

TEST(LegacyCut, MatchesTheMainCutBitForBit) {
  for (bool highpass : {false, true}) {
    for (int order = 0; order <= maxOrder; order++) {
      for (double f : {20.0, 632.158935546875, 1000.0, 20000.0}) {
        LegacyCut legacy;
        linkwitzriley::Cut cut;
        legacy.Configure(f, 44100, order, highpass);
        cut.Configure(f, 44100, order, highpass);
        for (int i = 0; i < maxOrder / 2; i++) {
          const auto &a = legacy.Sections()[i].C, &b = cut.Sections()[i].C;
          EXPECT_EQ(a.B0, b.B0);
          EXPECT_EQ(a.B1, b.B1);
          EXPECT_EQ(a.B2, b.B2);
          EXPECT_EQ(a.A1, b.A1);
          EXPECT_EQ(a.A2, b.A2);
        }
        // Without an input gain the two cuts also agree sample for sample.
        for (int n = 0; n < 32; n++) {
          const double x = std::sin(0.3 * n);
          EXPECT_EQ(legacy.ProcessSample64(x), cut.Process(x));
        }
      }
    }
  }
}

TEST(LegacyCut, StateAndGuard) {
  LegacyCut c;
  c.Configure(1000, 44100, 6, false);
  feed(c, 64);
  const auto s = c.Sections()[2].State();
  c.Configure(1500, 44100, 6, false);
  EXPECT_EQ(c.Sections()[2].State(), s);
  c.Configure(1500, 44100, 7, false);
  EXPECT_FALSE(anyState(c));

  feed(c, 64);
  ASSERT_TRUE(anyState(c));
  EXPECT_TRUE(c.HoldsState());
  EXPECT_EQ(c.ProcessSample64(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_FALSE(anyState(c));
  EXPECT_FALSE(c.HoldsState());

  // A fresh cut has order 0 and, having no input gain, passes its input through the guard.
  LegacyCut pass;
  EXPECT_EQ(pass.ProcessSample64(0.5), 0.5);
  EXPECT_EQ(pass.ProcessSample64(1e-31), 0);
  EXPECT_EQ(pass.ProcessSample64(20000), 0);
  EXPECT_EQ(pass.ProcessSample64(-10000), -10000);
}

}  // namespace
}  // namespace nuvrel::legacybutterworth
