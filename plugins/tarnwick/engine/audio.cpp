#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "plugins/tarnwick/engine/glide.h"
#include "plugins/tarnwick/engine/processor.h"

namespace tarnwick {

namespace process = nuvrel::process;

void processor::configure(int newOrder, double newFrequency) {
  if (configured && newFrequency == frequency && newOrder == order) return;
  for (int ch = 0; ch < 2; ch++) {
    for (int stage = 0; stage < 2; stage++) {
      if (ed.cuts == cutKind::legacyButterworth) {
        legacyCutPair& cuts = legacyChannels[ch];
        // At frequency 0 the poles sit on z = 1, where any state left over would grow without
        // bound; a cut designed there from silence stays silent inside.
        if (newFrequency == 0) {
          cuts.low[stage].Reset();
          cuts.high[stage].Reset();
        }
        cuts.low[stage].Configure(newFrequency, rate, newOrder, false);
        cuts.high[stage].Configure(newFrequency, rate, newOrder, true);
      } else {
        channels[ch].low[stage].Configure(newFrequency, rate, newOrder, false);
        channels[ch].high[stage].Configure(newFrequency, rate, newOrder, true);
      }
    }
  }
  frequency = newFrequency;
  designRate = rate;
  order = newOrder;
  configured = true;
  planLanes();
}

void processor::planLanes() {
  kernel = nullptr;
  const bool legacy = ed.cuts == cutKind::legacyButterworth;
  // The kernels take for granted what the design gives: all eight cuts of one order, each
  // second-order section with B2 = B0, an input gain other than 1 only in a pass-through cut
  // (above half the rate), and any other cut at the crossover's order.
  int shared = -1;  // the order all eight cuts have, or -2 if they differ
  bool fits = true;
  laneCall.design = &laneDesign;
  for (size_t stage = 0; stage < 2; stage++) {
    laneStage& lanes = laneDesign[stage];
    for (size_t lane = 0; lane < laneCount; lane++) {
      auto plan = [&](auto& cut, double gain) {
        auto& sections = cut.MutableSections();
        for (size_t k = 0; k < maxLaneSections; k++) {
          const nuvrel::biquad::Coefficients& c = sections[k].C;
          laneSection& s = lanes.sections[k];
          s.b0[lane] = c.B0;
          s.b1[lane] = c.B1;
          s.a1[lane] = c.A1;
          s.a2[lane] = c.A2;
          if (int(k) < cut.Order() / 2 && std::bit_cast<uint64_t>(c.B2) != std::bit_cast<uint64_t>(c.B0)) fits = false;
        }
        lanes.gain[lane] = gain;
        laneCall.cuts[stage][lane] = sections.data();
        laneCall.cutSections = sections.size();
        if (cut.Order() != 0 && (gain != 1 || cut.Order() != order)) fits = false;
        shared = shared == -1 || shared == cut.Order() ? cut.Order() : -2;
      };
      const size_t ch = lane % 2;
      const bool high = lane >= 2;
      if (legacy) {
        legacyCutPair& cuts = legacyChannels[ch];
        plan(high ? cuts.high[stage] : cuts.low[stage], 1);
      } else {
        nuvrel::linkwitzriley::Cut& cut = high ? channels[ch].high[stage] : channels[ch].low[stage];
        plan(cut, cut.Gain());
      }
    }
  }
  const laneWiring wiring = legacy          ? laneWiring::legacy
                            : ed.roundBands ? laneWiring::currentRounded
                                            : laneWiring::current;
  if (fits && shared >= 0) kernel = laneKernelFor(path, wiring, shared);
}

bool processor::usePath(audioPath p) {
  if (!runsOn(p)) return false;
  path = p;
  planLanes();
  return true;
}

bool processor::cutsHoldState() const {
  auto holds = [](const auto& chans) {
    for (const auto& ch : chans) {
      for (const auto* stages : {&ch.low, &ch.high}) {
        for (const auto& cut : *stages)
          if (cut.HoldsState()) return true;
      }
    }
    return false;
  };
  return ed.cuts == cutKind::legacyButterworth ? holds(legacyChannels) : holds(channels);
}

double processor::nextFrequency(int newOrder, double target) const {
  // An order change starts the cuts from silence: nothing to release.
  if (newOrder != order) return target;
  // After a new sample rate the last design sits at the same place relative to the rate.
  const double from = designRate == rate ? frequency : frequency / designRate * rate;
  // A glide under way goes on in its own steps to the end, where a last octave at once would
  // ring in the bass.
  if (!gliding && withinOnce(from, target)) return target;
  if (!cutsHoldState()) return target;
  return glideStep(from, target, rate, newOrder);
}

processor::crossover processor::crossoverOf(double frequencyPlain, double orderPlain, uint32_t editedBits) const {
  crossover c{roundToFloat(frequencyPlain), static_cast<int>(std::nearbyint(roundToFloat(orderPlain)))};
  if (ed.editedBits) {
    if ((editedBits & (1u << frequencyID)) == 0) c.frequency = 0;
    if ((editedBits & (1u << orderID)) == 0) c.order = legacyOrder;
  }
  return c;
}

processor::crossover processor::currentCrossover() const {
  return crossoverOf(controls[frequencyID]->GetPlain(), controls[orderID]->GetPlain(), Edited());
}

processor::gains processor::mixOf(uint32_t id, double plain, uint32_t editedBits) const {
  if (ed.editedBits && (editedBits & (1u << id)) == 0) return {0, 0};
  const double p = roundToFloat(plain);
  const float w = static_cast<float>(0.01 * p);
  const float dry = 1.0f - w;
  return {dry, w};
}

processor::gains processor::mix(uint32_t id, uint32_t editedBits) const {
  return mixOf(id, controls[id]->GetPlain(), editedBits);
}

double processor::audioPlain(uint32_t id) {
  const double normalized = controls[id]->GetNormalized();
  plainRead& last = audioReads[id];
  if (!last.valid || std::bit_cast<uint64_t>(normalized) != std::bit_cast<uint64_t>(last.normalized)) {
    last = {true, normalized, controls[id]->Denormalize(normalized)};
  }
  return last.plain;
}

void processor::ProcessAudio(process::Context& ctx) {
  if (restartDue.load(std::memory_order_acquire) && restartDue.exchange(false, std::memory_order_acq_rel)) restart();
  if (ctx.Input.size() != 2 || ctx.Output.size() != 2) {
    ctx.Clear();
    return;
  }
  // The bridge sizes every channel to NumSamples; never run past a shorter one regardless.
  size_t n = static_cast<size_t>(std::max(0, static_cast<int>(ctx.NumSamples())));
  for (int ch = 0; ch < 2; ch++) n = std::min({n, ctx.Input[ch].size(), ctx.Output[ch].size()});

  const uint32_t editedBits = edited->load(std::memory_order_acquire);
  const auto [f, ord] = crossoverOf(audioPlain(frequencyID), audioPlain(orderID), editedBits);
  const gains low = mixOf(lowDriveID, audioPlain(lowDriveID), editedBits);
  const gains high = mixOf(highDriveID, audioPlain(highDriveID), editedBits);
  const double sign = 1 - 2 * (ord % 2);

  // One design per piece: the whole rest of the block once the target is reached, else one glide
  // step per glidePiece samples, counted across blocks so that the pace does not depend on how
  // the host cuts its audio. A step needs samples to settle in: an empty block takes none.
  for (size_t begin = 0;;) {
    if (settling == 0 || ord != order || !configured) {
      const bool current = configured && f == frequency && ord == order;
      const double next = current ? f : nextFrequency(ord, f);
      const bool step = next != f;
      if (step && begin == n) break;
      configure(ord, next);
      gliding = step;
      settling = step ? glidePiece : 0;
    }
    const size_t end = gliding ? std::min(n, begin + settling) : n;
    if (gliding) settling -= end - begin;
    if (kernel != nullptr) {
      processLanes(ctx, begin, end, low, high, sign);
    } else {
      processScalar(ctx, begin, end, low, high, sign);
    }
    if (end == n) break;
    begin = end;
  }
}

namespace {

template <bool roundBands>
inline double currentSample(processor::cutPair& cuts, double x, double sign, processor::gains low,
                            processor::gains high) {
  const auto [lo, hi] = currentBands<roundBands>(cuts, x, sign);
  return ((lo * low.dry + saturate(lo * low.wet)) + hi * high.dry) + saturate(hi * high.wet);
}

inline double legacySample(processor::legacyCutPair& cuts, double x, double sign, processor::gains low,
                           processor::gains high) {
  const auto [lo, hs] = legacyBands(cuts, x, sign);
  return ((lo * low.dry + saturateLegacy(lo * low.wet)) + high.dry * hs) + saturateLegacy(hs * high.wet);
}

// The channels are independent; running them side by side gives the processor two filter
// chains to overlap. Both inputs of a frame are read before either output is written, so
// in-place (even crosswise) buffers stay correct.
template <typename Cuts, typename Sample>
void runFrames(process::Context& ctx, size_t begin, size_t end, std::array<Cuts, 2>& chans, Sample sample) {
  const process::Channel in0 = ctx.Input[0], in1 = ctx.Input[1];
  const process::Channel out0 = ctx.Output[0], out1 = ctx.Output[1];
  for (size_t i = begin; i < end; i++) {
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
void processor::processCurrent(process::Context& ctx, size_t begin, size_t end, gains low, gains high, double sign) {
  runFrames(ctx, begin, end, channels,
            [&](cutPair& cuts, double x) { return currentSample<roundBands>(cuts, x, sign, low, high); });
}

void processor::processLegacy(process::Context& ctx, size_t begin, size_t end, gains low, gains high, double sign) {
  runFrames(ctx, begin, end, legacyChannels,
            [&](legacyCutPair& cuts, double x) { return legacySample(cuts, x, sign, low, high); });
}

void processor::processScalar(process::Context& ctx, size_t begin, size_t end, gains low, gains high, double sign) {
  if (ed.cuts == cutKind::legacyButterworth) {
    processLegacy(ctx, begin, end, low, high, sign);
  } else if (ed.roundBands) {
    processCurrent<true>(ctx, begin, end, low, high, sign);
  } else {
    processCurrent<false>(ctx, begin, end, low, high, sign);
  }
}

void processor::processLanes(process::Context& ctx, size_t begin, size_t end, gains low, gains high, double sign) {
  laneRun& r = laneCall;
  r.dry[0] = r.dry[1] = low.dry;
  r.dry[2] = r.dry[3] = high.dry;
  r.wet[0] = r.wet[1] = low.wet;
  r.wet[2] = r.wet[3] = high.wet;
  r.sign[0] = r.sign[1] = 1;
  r.sign[2] = r.sign[3] = sign;
  for (size_t ch = 0; ch < 2; ch++) {
    r.in[ch] = ctx.Input[ch].data() + begin;
    r.out[ch] = ctx.Output[ch].data() + begin;
  }
  r.frames = end - begin;
  kernel(r);
}

}  // namespace tarnwick
