#pragma once
// How the crossover reaches a new frequency while its cuts hold signal.
//
// The cuts keep their state across a redesign, so that a sweep does not click. The state built
// for one design and released through a design far away comes out at many times the signal's
// level: a jump of several octaves rings at +20 dB and more. Steps within an octave are taken
// at once, as a sweep makes them; a larger one becomes a glide of small steps, one per short
// piece of audio. Each step is small against the time the cut's slowest pole takes to settle,
// so the glide is quick in the middle of the band and slow in the deep bass (and close to half
// the rate), where the poles sit near the unit circle and ring longest; at high orders it is
// small against that pole's narrow bandwidth too. From 20 kHz at order 16 it reaches 500 Hz in
// 60 ms and 20 Hz in 1.4 s, at order 2 twelve times sooner. All cuts of the crossover share one
// frequency and order, so one glide drives them all.
#include <cstddef>

namespace tarnwick {

// A step within this factor either way is taken at once, which keeps sweeps exact.
inline constexpr double onceRatio = 2;
// Samples per glide step.
inline constexpr size_t glidePiece = 32;
// How far a glide moves log k (k = tan(pi f / rate), the design's warped frequency) in the time
// the cut's slowest pole takes to settle by a factor of e. Twice this pace already peaks above
// 1.5 times the level without the jump at high orders; a fixed octave per piece rings in the
// bass as loud as the jump itself.
inline constexpr double glidePace = 0.1;
// How many bandwidths of the slowest pole (1/Q of log k) a glide moves it in the same time, at
// most: the bound for orders above 9, whose poles are too narrow for glidePace. At order 16
// glidePace alone moves the pole half its bandwidth per settling time, and a tone the falling
// crossover passes rides the high cut's resonant edge out at up to twice its level.
inline constexpr double glideBandwidths = 0.3;

inline bool withinOnce(double from, double to) { return to <= from * onceRatio && to >= from / onceRatio; }

// The next design of a glide of an order-`order` crossover at `from` towards `to`, both
// designed at `rate`: `to` once it is one step away. Frequency 0 (the legacy edition's untouched
// crossover) and frequencies at or above half the rate (where the main cut holds no state) are no
// points on a glide: they are reached at once.
double glideStep(double from, double to, double rate, int order);

}  // namespace tarnwick
