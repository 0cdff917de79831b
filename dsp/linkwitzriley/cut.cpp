#include "dsp/linkwitzriley/cut.h"

#include <algorithm>

namespace nuvrel::linkwitzriley {

void Cut::Configure(double frequency, double rate, int order, bool highpass) {
  // Beyond the sections' capacity the loops below would run off the array.
  order = std::clamp(order, 0, MaxCutOrder);
  gain_ = 1;
  if (order != order_) Reset();
  order_ = order;
  if (frequency >= 0.5 * rate) {
    // No band left above Nyquist: a low cut passes everything, a high cut nothing.
    order_ = 0;
    if (highpass) gain_ = 0;
    return;
  }
  biquad::DesignButterworth(sections_, frequency, rate, order, highpass);
}

}  // namespace nuvrel::linkwitzriley
