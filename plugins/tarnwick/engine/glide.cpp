#include "plugins/tarnwick/engine/glide.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/biquad/biquad.h"

namespace tarnwick {

using nuvrel::biquad::Pi;

double glideStep(double from, double to, double rate, int order) {
  const double nyquist = 0.5 * rate;
  if (from == 0 || to == 0 || from >= nyquist || to >= nyquist) return to;
  const double k = std::tan(Pi * from / rate);
  const double target = std::tan(Pi * to / rate);
  // The slowest pole of an order-n Butterworth cut has Q = 1 / (2 sin(pi / 2n)); designed at k it
  // decays by a factor of e in Q (k + 1/k) samples.
  const double q = 1 / (2 * std::sin(Pi / (2 * std::max(order, 1))));
  const double settle = q * (k + 1 / k);
  // Its bandwidth spans about 1/Q of log k, which a high order's pole crosses in fewer settling
  // times than a low order's.
  const double pace = std::min(glidePace, glideBandwidths / q);
  const double move = std::min(std::numbers::ln2, pace * static_cast<double>(glidePiece) / settle);
  const double next = to > from ? k * std::exp(move) : k / std::exp(move);
  if (to > from ? next >= target : next <= target) return to;
  return std::atan(next) * rate / Pi;
}

}  // namespace tarnwick
