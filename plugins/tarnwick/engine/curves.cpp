#include "plugins/tarnwick/engine/curves.h"

#include <cmath>

#include "plugins/tarnwick/engine/processor.h"

namespace tarnwick {

crossoverSetting crossoverOf(const processor& p) {
  const processor::crossover c = p.currentCrossover();
  return {c.frequency, c.order, p.rate};
}

namespace {

// The bands of one channel, as the audio path runs them sample by sample.
template <class Cuts, class Step>
bandImpulses run(Cuts cuts, size_t frames, Step step) {
  for (auto* band : {&cuts.low, &cuts.high}) {
    for (auto& cut : *band) cut.Reset();
  }
  bandImpulses out{std::vector<double>(frames), std::vector<double>(frames)};
  for (size_t i = 0; i < frames; i++) {
    const bandPair b = step(cuts, i == 0 ? 1.0 : 0.0);
    out.low[i] = b.lo;
    out.high[i] = b.hi;
  }
  return out;
}

}  // namespace

nuvrel::errors::Result<bandImpulses> measureBands(processor& p, double rate, size_t frames) {
  if (auto err = p.Initialize(rate, 512)) return nuvrel::errors::Fail(err);
  const crossoverSetting c = crossoverOf(p);
  p.configure(c.order, c.frequency);
  const double sign = 1 - 2 * (c.order % 2);
  using legacyCuts = processor::legacyCutPair;
  using cuts = processor::cutPair;
  if (p.ed.cuts == cutKind::legacyButterworth) {
    return run(p.legacyChannels[0], frames, [&](legacyCuts& both, double x) { return legacyBands(both, x, sign); });
  }
  if (p.ed.roundBands) {
    return run(p.channels[0], frames, [&](cuts& both, double x) { return currentBands<true>(both, x, sign); });
  }
  return run(p.channels[0], frames, [&](cuts& both, double x) { return currentBands<false>(both, x, sign); });
}

double bandTransfer(const processor& p, uint32_t driveID, double x) {
  const processor::gains g = p.mix(driveID, p.Edited());
  if (p.ed.cuts == cutKind::legacyButterworth) return x * g.dry + saturateLegacy(x * g.wet);
  return x * g.dry + saturate(x * g.wet);
}

}  // namespace tarnwick
