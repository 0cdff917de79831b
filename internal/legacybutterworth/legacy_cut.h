#pragma once
// The legacy edition's Butterworth cut: no input gain and no Nyquist guard, order up to 16.
#include <array>
#include <cmath>

#include "dsp/filter/biquad/biquad.h"

namespace nuvrel::legacybutterworth {

inline constexpr int maxOrder = 16;

class LegacyCut {
 public:
  // Orders outside 0..maxOrder are clamped; the states survive unless the clamped order changes.
  void Configure(double frequency, double rate, int order, bool highpass);

  double ProcessSample64(double value) {
    const int pairs = order_ / 2;
    for (int i = pairs - 1; i >= 0; i--) value = sections_[i].ProcessSample(value);
    if (order_ % 2 != 0) value = sections_[pairs].ProcessFirstOrder(value);
    if (std::abs(value) < 1e-30) return 0;
    if (std::abs(value) <= 10000) return value;
    Reset();
    return 0;
  }

  void Reset() {
    for (auto& s : sections_) s.Reset();
  }

  int Order() const { return order_; }
  const std::array<biquad::Section, maxOrder / 2>& Sections() const { return sections_; }

 private:
  std::array<biquad::Section, maxOrder / 2> sections_{};
  int order_ = 0;
};

}  // namespace nuvrel::legacybutterworth
