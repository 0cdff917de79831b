// The kernels on the x86-64 baseline: the four lanes as two SSE2 registers, the low band's two
// lanes in one and the high band's in the other.
#include <emmintrin.h>

#include <array>
#include <cstddef>
#include <utility>

#include "dsp/biquad/biquad.h"
#include "plugins/tarnwick/engine/lanes.h"
#include "plugins/tarnwick/engine/saturator.h"

namespace tarnwick {
namespace {

struct sse2Lanes {
  __m128d lo;  // left low, right low
  __m128d hi;  // left high, right high

  [[gnu::always_inline]] static sse2Lanes load(const double* p) { return {_mm_load_pd(p), _mm_load_pd(p + 2)}; }
  [[gnu::always_inline]] static sse2Lanes all(double x) { return {_mm_set1_pd(x), _mm_set1_pd(x)}; }
  [[gnu::always_inline]] static sse2Lanes frame(const float* left, const float* right) {
    const __m128d x = _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(left), _mm_load_ss(right)));
    return {x, x};
  }
  [[gnu::always_inline]] static sse2Lanes gather(double a, double b, double c, double d) {
    return {_mm_setr_pd(a, b), _mm_setr_pd(c, d)};
  }
  [[gnu::always_inline]] void put(double* p) const {
    _mm_store_pd(p, lo);
    _mm_store_pd(p + 2, hi);
  }

  [[gnu::always_inline]] static sse2Lanes negatedHigh(sse2Lanes a) {
    return {a.lo, _mm_xor_pd(a.hi, _mm_set1_pd(-0.0))};
  }
  [[gnu::always_inline]] static sse2Lanes magnitude(sse2Lanes a) {
    const __m128d sign = _mm_set1_pd(-0.0);
    return {_mm_andnot_pd(sign, a.lo), _mm_andnot_pd(sign, a.hi)};
  }
  [[gnu::always_inline]] static sse2Lanes toFloat(sse2Lanes a) {
    return {_mm_cvtps_pd(_mm_cvtpd_ps(a.lo)), _mm_cvtps_pd(_mm_cvtpd_ps(a.hi))};
  }

  // Below 1e-30 gives 0; above 10000, or NaN (which fails every comparison), gives 0 and a bit in
  // the mask.
  [[gnu::always_inline]] static unsigned guard(sse2Lanes& v) {
    const sse2Lanes a = magnitude(v);
    const __m128d big = _mm_set1_pd(10000), tiny = _mm_set1_pd(1e-30);
    const __m128d okLo = _mm_cmple_pd(a.lo, big), okHi = _mm_cmple_pd(a.hi, big);
    v.lo = _mm_and_pd(v.lo, _mm_andnot_pd(_mm_cmplt_pd(a.lo, tiny), okLo));
    v.hi = _mm_and_pd(v.hi, _mm_andnot_pd(_mm_cmplt_pd(a.hi, tiny), okHi));
    return unsigned(_mm_movemask_pd(okLo) | (_mm_movemask_pd(okHi) << 2)) ^ 0xfu;
  }
  [[gnu::always_inline]] static sse2Lanes cleared(sse2Lanes a, unsigned mask) {
    const __m128d keepLo = _mm_castsi128_pd(_mm_set_epi64x((mask & 2) ? 0 : -1, (mask & 1) ? 0 : -1));
    const __m128d keepHi = _mm_castsi128_pd(_mm_set_epi64x((mask & 8) ? 0 : -1, (mask & 4) ? 0 : -1));
    return {_mm_and_pd(a.lo, keepLo), _mm_and_pd(a.hi, keepHi)};
  }

  // ((dry low + saturated low) + dry high) + saturated high, for both channels at once.
  [[gnu::always_inline]] static void mixOut(sse2Lanes dry, sse2Lanes wet, float* left, float* right) {
    const __m128d y = _mm_add_pd(_mm_add_pd(_mm_add_pd(dry.lo, wet.lo), dry.hi), wet.hi);
    const __m128 f = _mm_cvtpd_ps(y);
    _mm_store_ss(left, f);
    _mm_store_ss(right, _mm_shuffle_ps(f, f, 1));
  }
};

[[gnu::always_inline]] inline sse2Lanes operator+(sse2Lanes a, sse2Lanes b) {
  return {_mm_add_pd(a.lo, b.lo), _mm_add_pd(a.hi, b.hi)};
}
[[gnu::always_inline]] inline sse2Lanes operator-(sse2Lanes a, sse2Lanes b) {
  return {_mm_sub_pd(a.lo, b.lo), _mm_sub_pd(a.hi, b.hi)};
}
[[gnu::always_inline]] inline sse2Lanes operator*(sse2Lanes a, sse2Lanes b) {
  return {_mm_mul_pd(a.lo, b.lo), _mm_mul_pd(a.hi, b.hi)};
}
[[gnu::always_inline]] inline sse2Lanes operator/(sse2Lanes a, sse2Lanes b) {
  return {_mm_div_pd(a.lo, b.lo), _mm_div_pd(a.hi, b.hi)};
}

}  // namespace
}  // namespace tarnwick

#include "plugins/tarnwick/engine/lanes_kernel.h"

namespace tarnwick {

namespace {
constexpr auto sse2Kernels = laneKernelTable<sse2Lanes>();
}  // namespace

laneKernel sse2Kernel(laneWiring wiring, int order) { return sse2Kernels[size_t(wiring)][size_t(order)]; }

}  // namespace tarnwick
