#pragma once
// The legacy edition's Butterworth cut: no input gain and no Nyquist guard, order up to 16.
#include <array>

#include "dsp/biquad/biquad.h"

namespace nuvrel::legacybutterworth {

inline constexpr int maxOrder = 16;

class LegacyCut {
 public:
  // Orders outside 0..maxOrder are clamped; the states survive unless the clamped order changes.
  void Configure(double frequency, double rate, int order, bool highpass);

  double ProcessSample64(double value) { return biquad::ProcessCascade(sections_, order_, value); }

  void Reset() {
    for (auto& s : sections_) s.Reset();
  }

  // As for the main cut: order 0 uses no section, and leaving it clears them.
  bool HoldsState() const { return order_ != 0 && biquad::HoldsState(sections_); }

  int Order() const { return order_; }
  const std::array<biquad::Section, maxOrder / 2>& Sections() const { return sections_; }
  // As for the main cut: for code that runs several cuts side by side.
  std::array<biquad::Section, maxOrder / 2>& MutableSections() { return sections_; }

 private:
  std::array<biquad::Section, maxOrder / 2> sections_{};
  int order_ = 0;
};

}  // namespace nuvrel::legacybutterworth
