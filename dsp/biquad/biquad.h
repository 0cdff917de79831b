#pragma once
// One second-order section in transposed direct form II, the building block of every cut.
#include <array>
#include <cmath>
#include <span>

namespace nuvrel::biquad {

// (B0 + B1 z^-1 + B2 z^-2) / (1 + A1 z^-1 + A2 z^-2)
struct Coefficients {
  double B0 = 0;
  double B1 = 0;
  double B2 = 0;
  double A1 = 0;
  double A2 = 0;
};

class Section {
 public:
  Coefficients C;

  // The evaluation order is fixed: results are compared bit for bit across builds.
  double ProcessSample(double x) {
    const double y = C.B0 * x + d0_;
    d0_ = (C.B1 * x - C.A1 * y) + d1_;
    d1_ = C.B2 * x - C.A2 * y;
    return y;
  }

  // A first-order section uses only B0, B1 and A1 and leaves d1 alone.
  double ProcessFirstOrder(double x) {
    const double y = C.B0 * x + d0_;
    d0_ = C.B1 * x - C.A1 * y;
    return y;
  }

  std::array<double, 2> State() const { return {d0_, d1_}; }
  void SetState(std::array<double, 2> s) {
    d0_ = s[0];
    d1_ = s[1];
  }
  void Reset() { d0_ = d1_ = 0; }
  bool HoldsState() const { return d0_ != 0 || d1_ != 0; }

 private:
  double d0_ = 0;
  double d1_ = 0;
};

inline constexpr double Pi = 3.141592653589793;

// Bilinear-transform Butterworth sections over k = tan(Pi * frequency / rate) and k2 = k * k.
// Both cut kinds design through these so that equal settings give bit-identical coefficients.

// Second-order section index (0 .. order/2 - 1) of an order-`order` low or high cut.
Coefficients ButterworthSection(double k, double k2, int index, int order, bool highpass);
// The first-order section that completes an odd order.
Coefficients ButterworthFirstOrder(double k, bool highpass);

// Designs the first (order + 1) / 2 sections as an order-`order` low or high cut at
// frequency / rate. The section states are left alone.
void DesignButterworth(std::span<Section> sections, double frequency, double rate, int order, bool highpass);

// Whether any section still carries signal from earlier samples.
inline bool HoldsState(std::span<const Section> sections) {
  for (const Section& s : sections)
    if (s.HoldsState()) return true;
  return false;
}

// Runs value through the sections of an order-`order` cascade, the second-order ones from the
// last down and the first-order one of an odd order after them. Results under 1e-30 flush to 0;
// one that blew up (or is NaN) resets every section and gives 0 rather than ring on.
inline double ProcessCascade(std::span<Section> sections, int order, double value) {
  const int pairs = order / 2;
  for (int i = pairs - 1; i >= 0; i--) value = sections[size_t(i)].ProcessSample(value);
  if (order % 2 != 0) value = sections[size_t(pairs)].ProcessFirstOrder(value);
  if (std::abs(value) < 1e-30) return 0;
  if (std::abs(value) <= 10000) return value;
  for (auto& s : sections) s.Reset();
  return 0;
}

}  // namespace nuvrel::biquad
