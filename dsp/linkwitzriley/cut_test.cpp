#include "dsp/linkwitzriley/cut.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <utility>
#include <vector>

#include "dsp/biquad/sections_test.h"

namespace nuvrel::linkwitzriley {
namespace {

using biquad::Coefficients;

// Exact: the design arithmetic is part of the product.
void expectCoefficients(const Coefficients& got, const Coefficients& want) {
  EXPECT_EQ(got.B0, want.B0);
  EXPECT_EQ(got.B1, want.B1);
  EXPECT_EQ(got.B2, want.B2);
  EXPECT_EQ(got.A1, want.A1);
  EXPECT_EQ(got.A2, want.A2);
}

// tan(pi / 48), reached the way the design reaches it.
const double k1000at48k = std::tan(biquad::Pi * 1000 / 48000);

void expectZeroState(const Cut& c) {
  for (const auto& s : c.Sections()) {
    EXPECT_EQ(s.State()[0], 0);
    EXPECT_EQ(s.State()[1], 0);
  }
}

using biquad::testing::anyState;

void feed(Cut& c, int n) {
  for (int i = 0; i < n; i++) c.Process(std::sin(0.05 * i));
}

TEST(CutDesign, UnconfiguredCutIsSilent) {
  Cut c;
  EXPECT_EQ(c.Order(), 0);
  EXPECT_EQ(c.Gain(), 0);
  EXPECT_EQ(c.Process(0.5), 0);
}

TEST(CutDesign, SecondOrderLowCut) {
  Cut c;
  c.Configure(1000, 48000, 2, false);
  EXPECT_EQ(c.Order(), 2);
  EXPECT_EQ(c.Gain(), 1);
  EXPECT_DOUBLE_EQ(k1000at48k, std::tan(biquad::Pi / 48));
  const double k = k1000at48k, k2 = k * k, t = 2 * k * std::sin(biquad::Pi / 4);
  const double a = 1 / (1 + t + k2);
  expectCoefficients(c.Sections()[0].C, {k2 * a, 2 * k2 * a, k2 * a, 2 * (k2 - 1) * a, (1 + k2 - t) * a});
  expectCoefficients(c.Sections()[1].C, {});
}

TEST(CutDesign, ThirdOrderHighCut) {
  Cut c;
  c.Configure(1000, 48000, 3, true);
  const double k = k1000at48k, k2 = k * k, t = 2 * k * 0.5;
  const double a = 1 / (1 + t + k2);
  expectCoefficients(c.Sections()[0].C, {a, -2 * a, a, 2 * (k2 - 1) * a, (1 + k2 - t) * a});
  const double a1 = 1 / (1 + k);
  expectCoefficients(c.Sections()[1].C, {a1, -a1, 0, (k - 1) * a1, 0});
}

TEST(CutDesign, ZeroFrequency) {
  Cut low, high;
  low.Configure(0, 44100, 4, false);
  high.Configure(0, 44100, 4, true);
  for (int i = 0; i < 2; i++) {
    const auto& l = low.Sections()[i].C;
    EXPECT_EQ(l.B0, 0);
    EXPECT_EQ(l.B1, 0);
    EXPECT_EQ(l.B2, 0);
    const auto& h = high.Sections()[i].C;
    EXPECT_EQ(h.B0, 1);
    EXPECT_EQ(h.B1, -2);
    EXPECT_EQ(h.B2, 1);
    EXPECT_EQ(h.A1, -2);
    EXPECT_EQ(h.A2, 1);
  }
  for (double x : {0.5, -0.25, 1.0, 0.125, 0.0, 0.75}) {
    EXPECT_EQ(low.Process(x), 0);
    EXPECT_EQ(high.Process(x), x);
  }
}

TEST(CutDesign, OrderOutsideCapacityIsClamped) {
  Cut c;
  c.Configure(1000, 48000, 40, false);
  EXPECT_EQ(c.Order(), MaxCutOrder);
  c.Configure(1000, 48000, -3, false);
  EXPECT_EQ(c.Order(), 0);
  EXPECT_EQ(c.Process(0.5), 0.5);
}

TEST(CutNyquist, AtHalfTheRateLowPassesAndHighBlocks) {
  for (double rate : {44100.0, 48000.0, 96000.0}) {
    for (double f : {0.5 * rate, 0.75 * rate}) {
      Cut low, high;
      low.Configure(f, rate, 4, false);
      high.Configure(f, rate, 4, true);
      EXPECT_EQ(low.Order(), 0);
      EXPECT_EQ(high.Order(), 0);
      EXPECT_EQ(high.Gain(), 0);
      for (double x : {0.5, -0.9, 1e-3, 1e-31}) {
        EXPECT_EQ(low.Process(x), std::abs(x) < 1e-30 ? 0 : x);
        EXPECT_EQ(high.Process(x), 0);
      }
    }
  }
}

TEST(CutNyquist, LeavingPassThroughStartsFromSilence) {
  Cut c;
  c.Configure(1000, 48000, 4, false);
  feed(c, 64);
  c.Configure(24000, 48000, 4, false);
  // The stored order is now 0, so returning to order 4 counts as an order change.
  c.Configure(1000, 48000, 4, false);
  expectZeroState(c);
}

TEST(CutGuard, TinyOutputIsZeroButKeepsState) {
  Cut c;
  c.Configure(1000, 48000, 4, false);
  EXPECT_EQ(c.Process(1e-31), 0);
  EXPECT_TRUE(anyState(c));
}

TEST(CutGuard, OversizedOrNaNOutputResets) {
  struct Case {
    const char* name;
    double frequency;
    double input;
  };
  const Case cases[] = {
      {"pass-through 20000", 24000, 20000},
      {"pass-through NaN", 24000, std::numeric_limits<double>::quiet_NaN()},
      {"designed blow-up", 10000, 1e9},
      {"designed NaN", 1000, std::numeric_limits<double>::quiet_NaN()},
      {"designed infinity", 1000, std::numeric_limits<double>::infinity()},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    Cut c;
    c.Configure(1000, 48000, 4, false);
    feed(c, 64);
    c.Configure(tc.frequency, 48000, 4, false);
    ASSERT_TRUE(anyState(c));
    EXPECT_EQ(c.Process(tc.input), 0);
    expectZeroState(c);
  }
  Cut c;
  c.Configure(24000, 48000, 4, false);
  EXPECT_EQ(c.Process(10000), 10000);
  EXPECT_EQ(c.Process(-10000), -10000);
}

TEST(CutState, KeptAcrossRedesignAtTheSameOrder) {
  Cut c;
  c.Configure(1000, 48000, 4, false);
  feed(c, 64);
  const auto s0 = c.Sections()[0].State(), s1 = c.Sections()[1].State();
  c.Configure(1100, 48000, 4, false);
  EXPECT_EQ(c.Sections()[0].State(), s0);
  EXPECT_EQ(c.Sections()[1].State(), s1);
  c.Configure(1100, 48000, 5, false);
  expectZeroState(c);
}

// Whether a redesign has anything to release: the effect takes any step at once when not.
TEST(CutState, HoldsStateOnlyWhatARedesignWouldRelease) {
  Cut c;
  EXPECT_FALSE(c.HoldsState());
  c.Configure(1000, 48000, 4, false);
  EXPECT_FALSE(c.HoldsState());
  feed(c, 64);
  EXPECT_TRUE(c.HoldsState());
  // Pass-through above Nyquist keeps the old sections' state but never reads it, and leaving it
  // is an order change.
  c.Configure(24000, 48000, 4, false);
  ASSERT_TRUE(anyState(c));
  EXPECT_FALSE(c.HoldsState());
  c.Configure(1000, 48000, 4, false);
  feed(c, 64);
  c.Reset();
  EXPECT_FALSE(c.HoldsState());
}

TEST(CutState, ResetClearsEverySection) {
  Cut c;
  c.Configure(1000, 48000, 31, true);
  feed(c, 64);
  ASSERT_TRUE(anyState(c));
  c.Reset();
  expectZeroState(c);
  EXPECT_EQ(c.Order(), 31);
}

// The effect's band split: two identical cuts in series per band, the high band inverted
// between its stages for odd orders.
struct Crossover {
  Cut low[2], high[2];
  double sign = 1;

  Crossover(int order, double frequency, double rate) {
    for (Cut* c : {&low[0], &low[1]}) c->Configure(frequency, rate, order, false);
    for (Cut* c : {&high[0], &high[1]}) c->Configure(frequency, rate, order, true);
    sign = order % 2 != 0 ? -1 : 1;
  }

  std::pair<double, double> Process(double x) {
    return {low[1].Process(low[0].Process(x)), high[1].Process(sign * high[0].Process(x))};
  }
};

struct Responses {
  std::vector<double> low, high, sum;
};

Responses impulseResponses(int order, double frequency, double rate) {
  Crossover x(order, frequency, rate);
  Responses r;
  int quiet = 0;
  for (int n = 0; n < (1 << 18) && quiet < 4096; n++) {
    auto [lo, hi] = x.Process(n == 0 ? 1 : 0);
    r.low.push_back(lo);
    r.high.push_back(hi);
    r.sum.push_back(lo + hi);
    quiet = std::abs(lo) + std::abs(hi) < 1e-14 ? quiet + 1 : 0;
  }
  return r;
}

// Magnitude of the response at f Hz.
double magnitude(const std::vector<double>& h, double f, double rate) {
  const std::complex<double> step = std::polar(1.0, -2 * biquad::Pi * f / rate);
  std::complex<double> z = 1, acc = 0;
  for (size_t n = 0; n < h.size(); n++) {
    acc += h[n] * z;
    z *= step;
    if (n % 1024 == 1023) z /= std::abs(z);
  }
  return std::abs(acc);
}

double decibels(double m) { return 20 * std::log10(m); }

class CrossoverSum : public ::testing::TestWithParam<double> {};

TEST_P(CrossoverSum, BandsSumToAllPass) {
  const double rate = GetParam();
  std::vector<double> probes;
  for (double f = 20; f <= 20000; f *= 1.25) probes.push_back(f);
  probes.push_back(20000);
  for (double crossover : {150.0, 1000.0, 6000.0}) {
    for (int order = 2; order <= MaxOrder; order++) {
      SCOPED_TRACE(::testing::Message() << "rate " << rate << " crossover " << crossover << " order " << order);
      const Responses r = impulseResponses(order, crossover, rate);
      double worst = 0;
      for (double f : probes) worst = std::max(worst, std::abs(decibels(magnitude(r.sum, f, rate))));
      EXPECT_LT(worst, 0.01);
      // Each band is 6 dB down at the crossover and the bands really split the spectrum.
      EXPECT_NEAR(magnitude(r.low, crossover, rate), 0.5, 1e-6);
      EXPECT_NEAR(magnitude(r.high, crossover, rate), 0.5, 1e-6);
      EXPECT_LT(magnitude(r.low, std::min(8 * crossover, 0.45 * rate), rate), 0.02);
      EXPECT_LT(magnitude(r.high, crossover / 8, rate), 0.02);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, CrossoverSum, ::testing::Values(44100.0, 48000.0, 96000.0));

TEST(CrossoverDC, LowBandPassesAndHighBandBlocks) {
  for (int order : {2, 3, 8, 16}) {
    SCOPED_TRACE(order);
    Crossover x(order, 1000, 48000);
    std::pair<double, double> y;
    for (int n = 0; n < 20000; n++) y = x.Process(1);
    EXPECT_NEAR(y.first, 1, 1e-12);
    EXPECT_NEAR(y.second, 0, 1e-12);
  }
}

}  // namespace
}  // namespace nuvrel::linkwitzriley
