#pragma once
// What the pictures show of a processor, measured on a processor of their own: a scratch
// processor of the same edition takes the live one's values and edited bits, and the
// measurement sets it up for a rate and runs its filters from silence. The live processor is
// only read, through the atomics its values and edited bits already are, so a picture can be
// made while its audio runs and changes nothing of it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "framework/errors/errors.h"
#include "plugins/tarnwick/engine/edition.h"
#include "plugins/tarnwick/engine/view.h"

namespace tarnwick {

class processor;

// What a picture of a processor depends on: each control's normalized value and the controls
// the user has touched.
struct shownValues {
  std::array<double, controlCount> normalized{};
  uint32_t touched = 0;  // a bit per control ID, as processorView::Touched
  bool operator==(const shownValues&) const = default;
};

// [any thread] Lock-free and allocation-free: an audio thread may ask whether a picture is due.
shownValues shownValuesOf(const processorView& view);

// The crossover of a class as the audio path runs it at a host rate, measured on its own cuts.
struct crossoverResponse {
  double rate = 0;                     // the host rate
  std::vector<double> low, high, sum;  // impulse responses of the bands and of both, at that rate
  double setHz = 0;                    // the frequency setting; 0 for Feldspan's untouched control
  double designRate = 0;               // the rate the cuts are designed for
  double splitHz = 0;                  // where the bands split at the host rate
  int order = 0;

  // Magnitudes in dB at frequencies below half the rate, by direct summation at each: the
  // three responses at once, and several frequencies side by side, which is what makes a curve
  // of them affordable. A frequency's levels are the same bits in whatever company.
  struct levels {
    double low, high, sum;
  };
  std::vector<levels> LevelsDb(std::span<const double> hz) const;
  double LowDb(double hz) const { return LevelsDb({&hz, 1})[0].low; }
  double HighDb(double hz) const { return LevelsDb({&hz, 1})[0].high; }
  double SumDb(double hz) const { return LevelsDb({&hz, 1})[0].sum; }
};

// The rates a crossover is measured at.
inline constexpr double minMeasuredRate = 8000;
inline constexpr double maxMeasuredRate = 768000;

// A processor of one edition holding another's values, for measuring.
class scratchProcessor {
 public:
  explicit scratchProcessor(const edition& e);
  ~scratchProcessor();
  scratchProcessor(const scratchProcessor&) = delete;
  scratchProcessor& operator=(const scratchProcessor&) = delete;

  // [UI thread] The values and edited bits to measure with.
  void Take(const shownValues& v);
  // [UI thread] The bands' responses to a unit impulse with the values taken, at a host rate
  // in minMeasuredRate..maxMeasuredRate, up to where they fall silent: 2 seconds at most.
  nuvrel::errors::Result<crossoverResponse> MeasureCrossover(double rate);
  // [UI thread] A band's output for a steady input x at its drive (lowDriveID or highDriveID):
  // the dry share plus the saturated share.
  double Transfer(uint32_t driveID, double x) const;

 private:
  std::unique_ptr<processor> p_;
};

// [UI thread] A live processor's crossover, measured on a scratch copy of its values.
nuvrel::errors::Result<crossoverResponse> measureCrossover(const processorView& live, double rate);

}  // namespace tarnwick
