#pragma once
// The kernels over a vector type V of four double lanes, for the translation unit of one vector
// path. It may be included where a target pragma is in force: it then must not be the first to
// include anything (an inline function or template first seen there would be compiled for that
// target, and the linker may keep that copy for every caller), so the unit includes everything
// below before its pragma.
//
// V provides: load (4 aligned doubles), all (one value in every lane), frame (a frame's two
// samples as [left, right, left, right]), gather and put (lanes to and from scalars), + - * /,
// negatedHigh (the high lanes negated), magnitude, toFloat (the rounding to 32-bit float and
// back), guard (the cut's output guard; the lanes that blew up, as a mask), cleared (the lanes of
// a mask set to 0) and mixOut (a frame's two outputs from its dry and saturated parts).
//
// Nothing here may have a constructor or other special member that does work on vectors: the
// compiler defines those implicitly, without the target of the pragma, and a call from there into
// the vector code passes the vectors by another convention. V's functions are always inlined, so
// that such a call fails to compile instead.
#include <array>
#include <cstddef>
#include <utility>

#include "dsp/biquad/biquad.h"
#include "plugins/tarnwick/engine/lanes.h"
#include "plugins/tarnwick/engine/saturator.h"

namespace tarnwick {
namespace {

// The section states of one stage's four cuts, in registers (as far as the compiler has them)
// for the length of a run.
template <class V, int Order>
struct laneCascade {
  static constexpr int pairs = Order / 2;
  static constexpr int odd = Order % 2;
  static constexpr int sections = pairs + odd;
  static constexpr int slots = sections > 0 ? sections : 1;

  V d0[slots];
  V d1[slots];

  [[gnu::always_inline]] void load(const std::array<nuvrel::biquad::Section*, laneCount>& cuts) {
    for (int k = 0; k < sections; k++) {
      const auto s0 = cuts[0][k].State(), s1 = cuts[1][k].State(), s2 = cuts[2][k].State(), s3 = cuts[3][k].State();
      d0[k] = V::gather(s0[0], s1[0], s2[0], s3[0]);
      d1[k] = V::gather(s0[1], s1[1], s2[1], s3[1]);
    }
  }

  // A first-order section leaves its d1 alone.
  [[gnu::always_inline]] void store(const std::array<nuvrel::biquad::Section*, laneCount>& cuts) const {
    for (int k = 0; k < sections; k++) {
      alignas(32) double a[laneCount], b[laneCount];
      d0[k].put(a);
      d1[k].put(b);
      for (int lane = 0; lane < laneCount; lane++) {
        nuvrel::biquad::Section& s = cuts[size_t(lane)][k];
        s.SetState({a[lane], k < pairs ? b[lane] : s.State()[1]});
      }
    }
  }

  [[gnu::always_inline]] void clear(unsigned mask) {
    for (int k = 0; k < sections; k++) {
      d0[k] = V::cleared(d0[k], mask);
      d1[k] = V::cleared(d1[k], mask);
    }
  }

  // Positions From .. To - 1 of biquad::ProcessCascade without its guard: the second-order
  // sections from the last down, then the first-order one.
  template <int From, int To>
  [[gnu::always_inline]] V run(const laneSection* c, V v) {
#pragma GCC unroll 16
    for (int j = From; j < To; j++) {
      if (j < pairs) {
        // B2 * v is B0 * v: a Butterworth section's B2 is its B0 (planLanes checks it).
        const int k = pairs - 1 - j;
        const V b0v = V::load(c[k].b0) * v;
        const V y = b0v + d0[k];
        d0[k] = (V::load(c[k].b1) * v - V::load(c[k].a1) * y) + d1[k];
        d1[k] = b0v - V::load(c[k].a2) * y;
        v = y;
      } else {
        const V y = V::load(c[pairs].b0) * v + d0[pairs];
        d0[pairs] = V::load(c[pairs].b1) * v - V::load(c[pairs].a1) * y;
        v = y;
      }
    }
    return v;
  }
};

// The saturator's constants in every lane. Built by aggregate initialization inside the kernel:
// a constructor of its own would be compiled without the kernel's target.
template <class V>
struct laneConstants {
  V one, k0, k1, k2, k3, k4;
};

// A cut's sections from this many on run in two halves, a frame apart (below).
inline constexpr int halvedSections = 4;

// One run of frames as a software pipeline. A frame passes through segments (below), one segment
// per iteration; each iteration runs the segments from the last to the first, each on its own
// frame, so that the independent work of several frames sits side by side in the instruction
// stream instead of waiting on one frame's long chain. Every frame still meets every operation in
// the scalar order; only frames interleave.
//
// A cut's guard may run at most one frame after the cut's first section: the segment holding the
// guard runs before the one holding that first section, so a reset lands before any section of
// the cut sees the next frame, exactly as in the scalar cut.
template <class V, laneWiring W, int Order>
struct lanePipeline {
  using cascade = laneCascade<V, Order>;
  static constexpr bool legacy = W == laneWiring::legacy;
  static constexpr bool rounded = W == laneWiring::currentRounded;
  static constexpr bool halved = cascade::sections >= halvedSections;
  static constexpr int half = halved ? cascade::sections / 2 : cascade::sections;

  // The segments in frame order: the first stage's first half of sections; its second half (none
  // for a short cut) and its guard; the sign and the second stage's first half; its second half
  // and its guard; the saturator's polynomial up to its division, a long chain that takes two
  // segments where it measured faster (with the roundings or long cuts); the division; the sum.
  enum segment : size_t { input, stage0Rest, middle, stage1Rest, polynomial, saturator, division, output };
  static constexpr bool splitSaturator = rounded || halved;
  static constexpr size_t last = splitSaturator ? output : output - 1;
  // Segment s of this pipeline.
  static constexpr segment kindOf(size_t s) { return segment(splitSaturator || s < polynomial ? s : s + 1); }
  // Runs this short go frame by frame, without the pipeline; a long cut's frame is a chain too
  // long to wait on, and pipelines better even for a few frames.
  static constexpr size_t shortRun = halved ? 0 : 2 * last;

  laneRun* r;
  // Copied out of the run, so that the rare path's call leaves them in registers.
  const laneSection* design0;
  const laneSection* design1;
  const float* in0;
  const float* in1;
  float* out0;
  float* out1;
  cascade s0, s1;
  V g0, g1, dry, wet, sign;
  laneConstants<V> k;
  // Handed from each segment to the next, for the next iteration.
  V half0, cut0, half1, cut1, x, a, b, numerator, denominator, saturated;
  V dryPart[3];  // the band's dry part, from the polynomial on

  [[gnu::always_inline]] void begin(laneRun& run) {
    r = &run;
    design0 = (*run.design)[0].sections.data();
    design1 = (*run.design)[1].sections.data();
    in0 = run.in[0];
    in1 = run.in[1];
    out0 = run.out[0];
    out1 = run.out[1];
    s0.load(run.cuts[0]);
    s1.load(run.cuts[1]);
    g0 = V::load((*run.design)[0].gain);
    g1 = V::load((*run.design)[1].gain);
    dry = V::load(run.dry);
    wet = V::load(run.wet);
    sign = V::load(run.sign);
    k = {V::all(1), V::all(c0), V::all(c1), V::all(c2), V::all(c3), V::all(c4)};
    // Each is written before it is read; the compiler cannot see that through the fill.
    half0 = cut0 = half1 = cut1 = x = a = b = numerator = denominator = saturated = V::all(0);
    dryPart[0] = dryPart[1] = dryPart[2] = V::all(0);
  }

  [[gnu::always_inline]] void end() {
    s0.store(r->cuts[0]);
    s1.store(r->cuts[1]);
  }

  // The guard and rounding after each stage.
  [[gnu::always_inline]] V endStage0(V v) {
    if (const unsigned bad = V::guard(v)) [[unlikely]] {
      resetLanes(*r, 0, bad);
      s0.clear(bad);
    }
    if constexpr (rounded) v = V::toFloat(v);
    return v;
  }
  [[gnu::always_inline]] V endStage1(V v) {
    if (const unsigned bad = V::guard(v)) [[unlikely]] {
      resetLanes(*r, 1, bad);
      s1.clear(bad);
    }
    if constexpr (rounded) v = V::toFloat(v);
    if constexpr (legacy) v = withSign(v);
    return v;
  }

  // The high band's sign, and for the main cut the second stage's gain. The low lanes' sign is
  // +1, which changes no value. The cuts' order is the crossover's (planLanes checks it), except
  // for pass-through cuts above half the rate, so the sign follows from Order; a product with -1
  // is a negation, and the guard lets no NaN through to it.
  [[gnu::always_inline]] V withSign(V v) const {
    if constexpr (Order == 0) {
      return legacy ? v * sign : (v * sign) * g1;
    } else if constexpr (Order % 2 != 0) {
      return V::negatedHigh(v);
    } else {
      return v;
    }
  }

  // Segment s on frame f.
  template <size_t S>
  [[gnu::always_inline]] void runSegment(size_t f) {
    constexpr segment kind = kindOf(S);
    if constexpr (kind == input) {
      // Both samples of a frame are read before any output of it or a later frame is written, so
      // in-place (even crosswise) buffers stay correct.
      V v = V::frame(in0 + f, in1 + f);
      // Only a pass-through cut has an input gain other than 1 (planLanes checks it), and a
      // product with 1 changes nothing the guard lets through.
      if constexpr (!legacy && Order == 0) v = v * g0;
      half0 = s0.template run<0, half>(design0, v);
    } else if constexpr (kind == stage0Rest) {
      cut0 = endStage0(s0.template run<half, cascade::sections>(design0, half0));
    } else if constexpr (kind == middle) {
      V v = cut0;
      if constexpr (!legacy) v = withSign(v);
      half1 = s1.template run<0, half>(design1, v);
    } else if constexpr (kind == stage1Rest) {
      cut1 = endStage1(s1.template run<half, cascade::sections>(design1, half1));
    } else if constexpr (kind == polynomial) {
      // The saturator's polynomial, its first half.
      x = cut1 * wet;
      a = V::magnitude(x);
      dryPart[0] = cut1 * dry;
      if constexpr (legacy) {
        b = (k.k4 * a + k.k3) * a + k.k2;
      } else {
        b = (k.k0 * a + k.k1) * a + k.k2;
      }
    } else if constexpr (kind == saturator) {
      // The saturator up to its division, or its rest.
      if constexpr (!splitSaturator) {
        x = cut1 * wet;
        a = V::magnitude(x);
        dryPart[0] = cut1 * dry;
        b = legacy ? (k.k4 * a + k.k3) * a + k.k2 : (k.k0 * a + k.k1) * a + k.k2;
      }
      dryPart[1] = dryPart[0];
      if constexpr (legacy) {
        const V full = (b * a + k.k1) * a + k.k0;
        numerator = x * full;
        denominator = k.one + full * a;
      } else {
        const V full = (b * a + k.k3) * a + k.k4;
        numerator = x * full;
        denominator = full * a + k.one;
      }
    } else if constexpr (kind == division) {
      saturated = numerator / denominator;
      if constexpr (legacy) saturated = V::toFloat(saturated);
      dryPart[2] = dryPart[1];
    } else {
      static_assert(kind == output);
      V::mixOut(dryPart[2], saturated, out0 + f, out1 + f);
    }
  }

  // Iteration t: segment s works on frame t - s, if that frame is in the run.
  template <bool Checked, size_t S = last>
  [[gnu::always_inline]] void step(size_t t, size_t frames) {
    if (!Checked || (t >= S && t - S < frames)) runSegment<S>(t - S);
    if constexpr (S > 0) step<Checked, S - 1>(t, frames);
  }

  // Frame f through every segment in turn: the scalar order itself.
  template <size_t S = 0>
  [[gnu::always_inline]] void through(size_t f) {
    runSegment<S>(f);
    if constexpr (S < last) through<S + 1>(f);
  }

  [[gnu::always_inline]] void run(laneRun& run) {
    const size_t frames = run.frames;
    if (frames == 0) return;
    begin(run);
    if (frames <= shortRun) {
      // Too short for the pipeline to fill (pieces between dense automation points): filling
      // and draining it would cost more than the frames themselves.
      for (size_t f = 0; f < frames; f++) through(f);
    } else {
      // Filling the pipeline, running it full, draining it; the checked steps are one copy.
      for (size_t t = 0; t < frames + last; t++) {
        if (t < last || t >= frames) {
          step<true>(t, frames);
        } else {
          step<false>(t, frames);
        }
      }
    }
    end();
  }
};

template <class V, laneWiring W, int Order>
void runLanes(laneRun& r) {
  lanePipeline<V, W, Order> p;
  p.run(r);
}

template <class V, laneWiring W, size_t... Order>
constexpr std::array<laneKernel, sizeof...(Order)> laneKernelsOf(std::index_sequence<Order...>) {
  return {&runLanes<V, W, int(Order)>...};
}

// By wiring, then order.
template <class V>
constexpr std::array<std::array<laneKernel, maxLaneOrder + 1>, laneWiringCount> laneKernelTable() {
  constexpr auto orders = std::make_index_sequence<maxLaneOrder + 1>();
  return {laneKernelsOf<V, laneWiring::current>(orders), laneKernelsOf<V, laneWiring::currentRounded>(orders),
          laneKernelsOf<V, laneWiring::legacy>(orders)};
}

}  // namespace
}  // namespace tarnwick
