#pragma once
// What the audio path does to a signal, measured on the processor's own filters and saturators
// rather than worked out from their formulas: for the pictures of the crossover and of the band
// saturation.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/errors/errors.h"

namespace tarnwick {

class processor;

// The crossover as the audio path applies it once the processor is initialized.
struct crossoverSetting {
  double frequency = 0;   // Hz as designed; 0 for Feldspan's untouched control
  int order = 0;          // as the cuts are designed
  double designRate = 0;  // the rate the cuts are designed for: the host's, or Feldspan's fixed one
};
crossoverSetting crossoverOf(const processor& p);

// The first `frames` samples of each band's response to a unit impulse at the host rate, with
// the current crossover setting and fresh filter state, rounded where the audio path rounds.
// With both drives at 0 the processor's output is their sum. Initializes p for that rate, as a
// host's processing setup would, and fails where that does.
struct bandImpulses {
  std::vector<double> low, high;
};
nuvrel::errors::Result<bandImpulses> measureBands(processor& p, double rate, size_t frames);

// One band's output for a steady input x at that band's current drive (lowDriveID or
// highDriveID): the dry share plus the saturated share.
double bandTransfer(const processor& p, uint32_t driveID, double x);

}  // namespace tarnwick
