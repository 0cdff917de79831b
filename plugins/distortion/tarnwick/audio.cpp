#include "plugins/distortion/tarnwick/processor.h"

#include <algorithm>
#include <cmath>

namespace tarnwick {

namespace process = nuvrel::process;

void processor::configure(int newOrder, double newFrequency) {
  if (configured && newFrequency == frequency && newOrder == order) return;
  for (int ch = 0; ch < 2; ch++) {
    for (int stage = 0; stage < 2; stage++) {
      if (edition == feldspanZIP) {
        legacyChannels[ch].low[stage].Configure(newFrequency, legacyRate, newOrder, false);
        legacyChannels[ch].high[stage].Configure(newFrequency, legacyRate, newOrder, true);
      } else {
        channels[ch].low[stage].Configure(newFrequency, rate, newOrder, false);
        channels[ch].high[stage].Configure(newFrequency, rate, newOrder, true);
      }
    }
  }
  frequency = newFrequency;
  order = newOrder;
  configured = true;
}

processor::gains processor::mix(uint32_t id, uint32_t editedBits) const {
  if (edition == feldspanZIP && (editedBits & (1u << id)) == 0) return {0, 0};
  const double p = roundToFloat(controls[id]->GetPlain());
  const float w = static_cast<float>(0.01 * p);
  const float dry = 1.0f - w;
  return {dry, w};
}

void processor::ProcessAudio(process::Context& ctx) {
  if (ctx.Input.size() != 2 || ctx.Output.size() != 2) {
    ctx.Clear();
    return;
  }
  // The bridge sizes every channel to NumSamples; never run past a shorter one regardless.
  size_t n = static_cast<size_t>(std::max(0, static_cast<int>(ctx.NumSamples())));
  for (int ch = 0; ch < 2; ch++) n = std::min({n, ctx.Input[ch].size(), ctx.Output[ch].size()});

  double f = roundToFloat(controls[frequencyID]->GetPlain());
  int ord = static_cast<int>(std::nearbyint(roundToFloat(controls[orderID]->GetPlain())));
  const uint32_t editedBits = edited->load(std::memory_order_acquire);
  if (edition == feldspanZIP) {
    if ((editedBits & (1u << frequencyID)) == 0) f = 0;
    if ((editedBits & (1u << orderID)) == 0) ord = legacyOrder;
  }
  configure(ord, f);
  const gains low = mix(lowDriveID, editedBits);
  const gains high = mix(highDriveID, editedBits);
  const double sign = 1 - 2 * (ord % 2);

  if (edition == feldspanZIP) {
    processLegacy(ctx, n, low, high, sign);
    return;
  }
  if (edition == archiveEditor) {
    processCurrent<true>(ctx, n, low, high, sign);
  } else {
    processCurrent<false>(ctx, n, low, high, sign);
  }
}

namespace {

template <bool roundBands>
inline double currentSample(processor::cutPair& cuts, double x, double sign, processor::gains low,
                            processor::gains high) {
  double a = cuts.low[0].Process(x);
  double b = cuts.high[0].Process(x);
  if constexpr (roundBands) {
    a = roundToFloat(a);
    b = roundToFloat(b);
  }
  double lo = cuts.low[1].Process(a);
  double hi = cuts.high[1].Process(sign * b);
  if constexpr (roundBands) {
    lo = roundToFloat(lo);
    hi = roundToFloat(hi);
  }
  return ((lo * low.dry + saturate(lo * low.wet)) + hi * high.dry) + saturate(hi * high.wet);
}

inline double legacySample(processor::legacyCutPair& cuts, double x, double sign, processor::gains low,
                           processor::gains high) {
  const double lo = cuts.low[1].ProcessSample64(cuts.low[0].ProcessSample64(x));
  const double hi = cuts.high[1].ProcessSample64(cuts.high[0].ProcessSample64(x));
  const double hs = hi * sign;
  return ((lo * low.dry + saturateLegacy(lo * low.wet)) + high.dry * hs) + saturateLegacy(hs * high.wet);
}

// The channels are independent; running them side by side gives the processor two filter
// chains to overlap. Both inputs of a frame are read before either output is written, so
// in-place (even crosswise) buffers stay correct.
template <typename Cuts, typename Sample>
void runFrames(process::Context& ctx, size_t n, std::array<Cuts, 2>& chans, Sample sample) {
  const process::Channel in0 = ctx.Input[0], in1 = ctx.Input[1];
  const process::Channel out0 = ctx.Output[0], out1 = ctx.Output[1];
  for (size_t i = 0; i < n; i++) {
    const double x0 = in0[i];
    const double x1 = in1[i];
    const double y0 = sample(chans[0], x0);
    const double y1 = sample(chans[1], x1);
    out0[i] = static_cast<float>(y0);
    out1[i] = static_cast<float>(y1);
  }
}

}  // namespace

template <bool roundBands>
void processor::processCurrent(process::Context& ctx, size_t n, gains low, gains high, double sign) {
  runFrames(ctx, n, channels,
            [&](cutPair& cuts, double x) { return currentSample<roundBands>(cuts, x, sign, low, high); });
}

void processor::processLegacy(process::Context& ctx, size_t n, gains low, gains high, double sign) {
  runFrames(ctx, n, legacyChannels,
            [&](legacyCutPair& cuts, double x) { return legacySample(cuts, x, sign, low, high); });
}

}  // namespace tarnwick
