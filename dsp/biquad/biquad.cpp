#include "dsp/biquad/biquad.h"

#include <cmath>

namespace nuvrel::biquad {

Coefficients ButterworthSection(double k, double k2, int index, int order, bool highpass) {
  const double s = std::sin(static_cast<double>(2 * index + 1) * Pi / static_cast<double>(2 * order));
  const double t = (k + k) * s;
  const double a = 1 / ((1 + t) + k2);
  const double g = highpass ? a : k2 * a;
  const double sign = highpass ? -1.0 : 1.0;
  Coefficients c;
  c.B0 = g;
  c.B1 = (sign + sign) * g;
  c.B2 = g;
  c.A1 = ((k2 - 1) + (k2 - 1)) * a;
  c.A2 = ((1 + k2) - t) * a;
  return c;
}

Coefficients ButterworthFirstOrder(double k, bool highpass) {
  const double a = 1 / (1 + k);
  const double g = highpass ? a : k * a;
  const double sign = highpass ? -1.0 : 1.0;
  Coefficients c;
  c.B0 = g;
  c.B1 = sign * g;
  c.B2 = 0;
  c.A1 = (k - 1) * a;
  c.A2 = 0;
  return c;
}

void DesignButterworth(std::span<Section> sections, double frequency, double rate, int order, bool highpass) {
  const double k = std::tan(Pi * frequency / rate);
  const double k2 = k * k;
  const int pairs = order / 2;
  for (int i = 0; i < pairs; i++) sections[size_t(i)].C = ButterworthSection(k, k2, i, order, highpass);
  if (order % 2 != 0) sections[size_t(pairs)].C = ButterworthFirstOrder(k, highpass);
}

}  // namespace nuvrel::biquad
