// The kernels for CPUs with AVX2: the four lanes in one register. Only the code after the target
// pragma below may use AVX2, and it is reached only through the table, which the dispatch hands
// out on CPUs that run it. Everything this unit uses is included before the pragma, so that no
// inline function or template shared with other units gets an AVX2 copy (the linker could keep
// that one for every caller); a test over the built module checks that no other code does.
#include <immintrin.h>

#include <array>
#include <cstddef>
#include <utility>

#include "dsp/biquad/biquad.h"
#include "plugins/tarnwick/engine/lanes.h"
#include "plugins/tarnwick/engine/saturator.h"

#pragma GCC push_options
#pragma GCC target("avx2")

namespace tarnwick {
namespace {

struct avx2Lanes {
  __m256d v;  // left low, right low, left high, right high

  [[gnu::always_inline]] static avx2Lanes load(const double* p) { return {_mm256_load_pd(p)}; }
  [[gnu::always_inline]] static avx2Lanes all(double x) { return {_mm256_set1_pd(x)}; }
  [[gnu::always_inline]] static avx2Lanes frame(const float* left, const float* right) {
    const __m128d x = _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(left), _mm_load_ss(right)));
    return {_mm256_insertf128_pd(_mm256_castpd128_pd256(x), x, 1)};
  }
  [[gnu::always_inline]] static avx2Lanes gather(double a, double b, double c, double d) {
    return {_mm256_setr_pd(a, b, c, d)};
  }
  [[gnu::always_inline]] void put(double* p) const { _mm256_store_pd(p, v); }

  [[gnu::always_inline]] static avx2Lanes negatedHigh(avx2Lanes a) {
    return {_mm256_xor_pd(a.v, _mm256_setr_pd(0.0, 0.0, -0.0, -0.0))};
  }
  [[gnu::always_inline]] static avx2Lanes magnitude(avx2Lanes a) {
    return {_mm256_andnot_pd(_mm256_set1_pd(-0.0), a.v)};
  }
  [[gnu::always_inline]] static avx2Lanes toFloat(avx2Lanes a) { return {_mm256_cvtps_pd(_mm256_cvtpd_ps(a.v))}; }

  // Below 1e-30 gives 0; above 10000, or NaN (which fails every ordered comparison), gives 0 and
  // a bit in the mask.
  [[gnu::always_inline]] static unsigned guard(avx2Lanes& x) {
    const __m256d a = magnitude(x).v;
    const __m256d ok = _mm256_cmp_pd(a, _mm256_set1_pd(10000), _CMP_LE_OQ);
    const __m256d tiny = _mm256_cmp_pd(a, _mm256_set1_pd(1e-30), _CMP_LT_OQ);
    x.v = _mm256_and_pd(x.v, _mm256_andnot_pd(tiny, ok));
    return unsigned(_mm256_movemask_pd(ok)) ^ 0xfu;
  }
  [[gnu::always_inline]] static avx2Lanes cleared(avx2Lanes a, unsigned mask) {
    const __m256i lane = _mm256_setr_epi64x(1, 2, 4, 8);
    const __m256i hit = _mm256_cmpeq_epi64(_mm256_and_si256(_mm256_set1_epi64x(mask), lane), lane);
    return {_mm256_andnot_pd(_mm256_castsi256_pd(hit), a.v)};
  }

  // ((dry low + saturated low) + dry high) + saturated high, for both channels at once.
  [[gnu::always_inline]] static void mixOut(avx2Lanes dry, avx2Lanes wet, float* left, float* right) {
    const __m128d dlo = _mm256_castpd256_pd128(dry.v), dhi = _mm256_extractf128_pd(dry.v, 1);
    const __m128d wlo = _mm256_castpd256_pd128(wet.v), whi = _mm256_extractf128_pd(wet.v, 1);
    const __m128 f = _mm_cvtpd_ps(_mm_add_pd(_mm_add_pd(_mm_add_pd(dlo, wlo), dhi), whi));
    _mm_store_ss(left, f);
    _mm_store_ss(right, _mm_shuffle_ps(f, f, 1));
  }
};

// Outside the struct: GCC 12 does not give a hidden friend the target of the pragma around it.
[[gnu::always_inline]] inline avx2Lanes operator+(avx2Lanes a, avx2Lanes b) { return {_mm256_add_pd(a.v, b.v)}; }
[[gnu::always_inline]] inline avx2Lanes operator-(avx2Lanes a, avx2Lanes b) { return {_mm256_sub_pd(a.v, b.v)}; }
[[gnu::always_inline]] inline avx2Lanes operator*(avx2Lanes a, avx2Lanes b) { return {_mm256_mul_pd(a.v, b.v)}; }
[[gnu::always_inline]] inline avx2Lanes operator/(avx2Lanes a, avx2Lanes b) { return {_mm256_div_pd(a.v, b.v)}; }

}  // namespace
}  // namespace tarnwick

#include "plugins/tarnwick/engine/lanes_kernel.h"

namespace tarnwick {
namespace {
constexpr auto avx2Kernels = laneKernelTable<avx2Lanes>();
}  // namespace
}  // namespace tarnwick

#pragma GCC pop_options

namespace tarnwick {

laneKernel avx2Kernel(laneWiring wiring, int order) { return avx2Kernels[size_t(wiring)][size_t(order)]; }

}  // namespace tarnwick
