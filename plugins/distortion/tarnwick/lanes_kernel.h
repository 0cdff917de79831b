#pragma once
// The kernels over a vector type V of four double lanes, for the translation unit of one vector
// path. It may be included where a target pragma is in force: it then must not be the first to
// include anything (an inline function or template first seen there would be compiled for that
// target, and the linker may keep that copy for every caller), so the unit includes everything
// below before its pragma.
//
// V provides: load (4 aligned doubles), all (one value in every lane), frame (a frame's two
// samples as [left, right, left, right]), gather and put (lanes to and from scalars), + - * /,
// magnitude, toFloat (the rounding to 32-bit float and back), guard (the cut's output guard; the
// lanes that blew up, as a mask), cleared (the lanes of a mask set to 0) and mixOut (a frame's
// two outputs from its dry and saturated parts).
//
// Nothing here may have a constructor or other special member that does work on vectors: the
// compiler defines those implicitly, without the target of the pragma, and a call from there into
// the vector code passes the vectors by another convention. V's functions are always inlined, so
// that such a call fails to compile instead.
#include <array>
#include <cstddef>
#include <utility>

#include "dsp/filter/biquad/biquad.h"
#include "plugins/distortion/tarnwick/lanes.h"
#include "plugins/distortion/tarnwick/saturator.h"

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

  void load(const std::array<nuvrel::biquad::Section*, laneCount>& cuts) {
    for (int k = 0; k < sections; k++) {
      const auto s0 = cuts[0][k].State(), s1 = cuts[1][k].State(), s2 = cuts[2][k].State(),
                 s3 = cuts[3][k].State();
      d0[k] = V::gather(s0[0], s1[0], s2[0], s3[0]);
      d1[k] = V::gather(s0[1], s1[1], s2[1], s3[1]);
    }
  }

  // A first-order section leaves its d1 alone.
  void store(const std::array<nuvrel::biquad::Section*, laneCount>& cuts) const {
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

  void clear(unsigned mask) {
    for (int k = 0; k < sections; k++) {
      d0[k] = V::cleared(d0[k], mask);
      d1[k] = V::cleared(d1[k], mask);
    }
  }

  // biquad::ProcessCascade without its guard: the second-order sections from the last down, then
  // the first-order one.
  V run(const laneSection* c, V v) {
#pragma GCC unroll 16
    for (int k = pairs - 1; k >= 0; k--) {
      const V y = V::load(c[k].b0) * v + d0[k];
      d0[k] = (V::load(c[k].b1) * v - V::load(c[k].a1) * y) + d1[k];
      d1[k] = V::load(c[k].b2) * v - V::load(c[k].a2) * y;
      v = y;
    }
    if constexpr (odd != 0) {
      const V y = V::load(c[pairs].b0) * v + d0[pairs];
      d0[pairs] = V::load(c[pairs].b1) * v - V::load(c[pairs].a1) * y;
      v = y;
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

template <class V, laneWiring W>
V saturateLanes(const laneConstants<V>& k, V x) {
  const V a = V::magnitude(x);
  if constexpr (W == laneWiring::legacy) {
    const V b = (((k.k4 * a + k.k3) * a + k.k2) * a + k.k1) * a + k.k0;
    return V::toFloat(x * b / (k.one + b * a));
  } else {
    const V b = (((k.k0 * a + k.k1) * a + k.k2) * a + k.k3) * a + k.k4;
    return x * b / (b * a + k.one);
  }
}

template <class V, laneWiring W, int Order>
void runLanes(laneRun& r) {
  constexpr bool legacy = W == laneWiring::legacy;
  laneCascade<V, Order> s0, s1;
  s0.load(r.cuts[0]);
  s1.load(r.cuts[1]);
  const laneSection* design0 = (*r.design)[0].sections.data();
  const laneSection* design1 = (*r.design)[1].sections.data();
  const V g0 = V::load((*r.design)[0].gain), g1 = V::load((*r.design)[1].gain);
  const V dry = V::load(r.dry), wet = V::load(r.wet), sign = V::load(r.sign);
  const laneConstants<V> k{V::all(1), V::all(c0), V::all(c1), V::all(c2), V::all(c3), V::all(c4)};
  const float* in0 = r.in[0];
  const float* in1 = r.in[1];
  float* out0 = r.out[0];
  float* out1 = r.out[1];
  for (size_t i = 0; i < r.frames; i++) {
    // Both samples of a frame are read before either output is written, so in-place (even
    // crosswise) buffers stay correct.
    V v = V::frame(in0 + i, in1 + i);
    if constexpr (!legacy) v = v * g0;
    v = s0.run(design0, v);
    if (const unsigned bad = V::guard(v)) [[unlikely]] {
      resetLanes(r, 0, bad);
      s0.clear(bad);
    }
    if constexpr (W == laneWiring::currentRounded) v = V::toFloat(v);
    // The low lanes' sign is +1, which changes no value.
    if constexpr (!legacy) v = (v * sign) * g1;
    v = s1.run(design1, v);
    if (const unsigned bad = V::guard(v)) [[unlikely]] {
      resetLanes(r, 1, bad);
      s1.clear(bad);
    }
    if constexpr (W == laneWiring::currentRounded) v = V::toFloat(v);
    if constexpr (legacy) v = v * sign;
    V::mixOut(v * dry, saturateLanes<V, W>(k, v * wet), out0 + i, out1 + i);
  }
  s0.store(r.cuts[0]);
  s1.store(r.cuts[1]);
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
