#include "internal/legacybutterworth/legacy_cut.h"

#include <algorithm>

namespace nuvrel::legacybutterworth {

void LegacyCut::Configure(double frequency, double rate, int order, bool highpass) {
  order = std::clamp(order, 0, maxOrder);
  if (order != order_) Reset();
  order_ = order;
  const double k = std::tan(biquad::Pi * frequency / rate);
  const double k2 = k * k;
  const int pairs = order / 2;
  for (int i = 0; i < pairs; i++) sections_[i].C = biquad::ButterworthSection(k, k2, i, order, highpass);
  if (order % 2 != 0) sections_[pairs].C = biquad::ButterworthFirstOrder(k, highpass);
}

}  // namespace nuvrel::legacybutterworth
