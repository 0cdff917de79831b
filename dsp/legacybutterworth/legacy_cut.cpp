#include "dsp/legacybutterworth/legacy_cut.h"

#include <algorithm>

namespace nuvrel::legacybutterworth {

void LegacyCut::Configure(double frequency, double rate, int order, bool highpass) {
  order = std::clamp(order, 0, maxOrder);
  if (order != order_) Reset();
  order_ = order;
  biquad::DesignButterworth(sections_, frequency, rate, order, highpass);
}

}  // namespace nuvrel::legacybutterworth
