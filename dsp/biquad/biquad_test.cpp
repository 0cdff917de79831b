#include "dsp/biquad/biquad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace nuvrel::biquad {
namespace {

const Coefficients kSample{0.2, 0.3, 0.1, -0.5, 0.25};

TEST(Section, FollowsTheDifferenceEquation) {
  // Transposed form II realizes the same recursion as the direct form.
  Section s;
  s.C = kSample;
  std::vector<double> x = {1, -0.5, 0.25, 2, 0, 0, -1, 0.75, 0, 0, 0, 0};
  std::vector<double> y;
  for (double v : x) y.push_back(s.ProcessSample(v));
  for (size_t n = 0; n < x.size(); n++) {
    auto at = [&](const std::vector<double>& v, size_t k) { return n >= k ? v[n - k] : 0.0; };
    double want = kSample.B0 * x[n] + kSample.B1 * at(x, 1) + kSample.B2 * at(x, 2) - kSample.A1 * at(y, 1) -
                  kSample.A2 * at(y, 2);
    EXPECT_NEAR(y[n], want, 1e-15) << "n=" << n;
  }
}

TEST(Section, StateUpdateIsExact) {
  Section s;
  s.C = kSample;
  s.SetState({0.125, -0.375});
  double x = 0.7;
  double y = s.ProcessSample(x);
  EXPECT_EQ(y, 0.2 * 0.7 + 0.125);
  EXPECT_EQ(s.State()[0], (0.3 * 0.7 - (-0.5) * y) + -0.375);
  EXPECT_EQ(s.State()[1], 0.1 * 0.7 - 0.25 * y);
}

TEST(Section, FirstOrderStepKeepsSecondState) {
  Section s;
  s.C = {0.5, 0.5, 0, -0.2, 0};
  s.SetState({0.1, 42});
  double y = s.ProcessFirstOrder(1);
  EXPECT_EQ(y, 0.5 + 0.1);
  EXPECT_EQ(s.State()[0], 0.5 - (-0.2) * y);
  EXPECT_EQ(s.State()[1], 42);
}

TEST(Section, ResetClearsStateOnly) {
  Section s;
  s.C = kSample;
  s.SetState({1, 2});
  s.Reset();
  EXPECT_EQ(s.State()[0], 0);
  EXPECT_EQ(s.State()[1], 0);
  EXPECT_EQ(s.C.B0, kSample.B0);
}

}  // namespace
}  // namespace nuvrel::biquad
