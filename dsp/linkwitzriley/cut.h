#pragma once
// Butterworth low or high cut as a cascade of biquads; two in series make one band of a
// Linkwitz-Riley crossover.
#include <array>

#include "dsp/biquad/biquad.h"

namespace nuvrel::linkwitzriley {

inline constexpr int MaxCutOrder = 32;  // 16 second-order sections
inline constexpr int MaxOrder = 16;     // the crossover's own range
inline constexpr int sectionCount = MaxCutOrder / 2;

class Cut {
 public:
  // Redesigns for an order in 0..MaxCutOrder (others are clamped). The section states survive
  // unless the order changes, so sweeping the frequency does not click.
  void Configure(double frequency, double rate, int order, bool highpass);

  double Process(double sample) { return biquad::ProcessCascade(sections_, order_, sample * gain_); }

  void Reset() {
    for (auto& s : sections_) s.Reset();
  }

  // Whether a redesign would release anything: a pass-through cut (order 0) uses no section, and
  // its next design starts from silence because it changes the order.
  bool HoldsState() const { return order_ != 0 && biquad::HoldsState(sections_); }

  int Order() const { return order_; }
  double Gain() const { return gain_; }
  const std::array<biquad::Section, sectionCount>& Sections() const { return sections_; }
  // For code that runs several cuts side by side: it reads the design from these sections and
  // carries their states in and out, with the same arithmetic as Process.
  std::array<biquad::Section, sectionCount>& MutableSections() { return sections_; }

 private:
  std::array<biquad::Section, sectionCount> sections_{};
  int order_ = 0;
  double gain_ = 0;
};

}  // namespace nuvrel::linkwitzriley
