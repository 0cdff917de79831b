#include "plugins/tarnwick/chart/measure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>

#include "framework/text/text.h"
#include "plugins/tarnwick/engine/curves.h"
#include "plugins/tarnwick/engine/processor.h"

namespace tarnwick {

namespace errors = nuvrel::errors;
namespace text = nuvrel::text;

shownValues shownValuesOf(const processorView& view) {
  shownValues v;
  for (uint32_t id = 0; id < controlCount; id++) {
    v.normalized[id] = view.Control(id).GetNormalized();
    if (view.Touched(id)) v.touched |= 1u << id;
  }
  return v;
}

namespace {

// Two frequencies side by side in the compiler's vector of two doubles, which every x86-64 CPU
// runs (wider ones gain nothing here without AVX). Each lane does what a double alone would: no
// fused multiply-add, as everywhere.
constexpr size_t lanes = 2;
using lanesOf = double __attribute__((vector_size(lanes * sizeof(double))));

// The sums of |H(f)| of the three responses at two frequencies in one pass over them. Each
// frequency's phasor and sums take the operations a pass of its own with std::complex would, in
// the same order.
void levelsAt(const crossoverResponse& r, const double* hz, crossoverResponse::levels* out) {
  lanesOf turnRe, turnIm, zRe, zIm;
  for (size_t k = 0; k < lanes; k++) {
    const std::complex<double> turn = std::polar(1.0, -2 * std::numbers::pi * hz[k] / r.rate);
    turnRe[k] = turn.real();
    turnIm[k] = turn.imag();
    zRe[k] = 1;
    zIm[k] = 0;
  }
  std::array<lanesOf, 3> sumRe{}, sumIm{};
  const std::array<const double*, 3> series{r.low.data(), r.high.data(), r.sum.data()};
  const size_t n = std::min({r.low.size(), r.high.size(), r.sum.size()});
  for (size_t i = 0; i < n; i++) {
    for (size_t s = 0; s < 3; s++) {
      const double h = series[s][i];
      sumRe[s] = sumRe[s] + h * zRe;
      sumIm[s] = sumIm[s] + h * zIm;
    }
    const lanesOf re = zRe * turnRe - zIm * turnIm;
    const lanesOf im = zRe * turnIm + zIm * turnRe;
    zRe = re;
    zIm = im;
    if ((i & 1023) == 1023) {  // keep the phasors on the unit circle
      for (size_t k = 0; k < lanes; k++) {
        const double length = std::abs(std::complex<double>(zRe[k], zIm[k]));
        zRe[k] = zRe[k] / length;
        zIm[k] = zIm[k] / length;
      }
    }
  }
  auto db = [&](size_t s, size_t k) {
    return 20 * std::log10(std::max(std::abs(std::complex<double>(sumRe[s][k], sumIm[s][k])), 1e-12));
  };
  for (size_t k = 0; k < lanes; k++) out[k] = {db(0, k), db(1, k), db(2, k)};
}

}  // namespace

std::vector<crossoverResponse::levels> crossoverResponse::LevelsDb(std::span<const double> hz) const {
  std::vector<levels> out(hz.size());
  for (size_t at = 0; at < hz.size(); at += lanes) {
    // The last group filled up with its last frequency, whose repeats are dropped.
    std::array<double, lanes> group;
    std::array<levels, lanes> got;
    for (size_t k = 0; k < lanes; k++) group[k] = hz[std::min(at + k, hz.size() - 1)];
    levelsAt(*this, group.data(), got.data());
    std::copy_n(got.begin(), std::min(lanes, hz.size() - at), out.begin() + ptrdiff_t(at));
  }
  return out;
}

namespace {

// The response without its silent tail: what follows holds less than 1e-16 of the energy.
size_t audibleLength(const std::vector<double>& a, const std::vector<double>& b) {
  double total = 0;
  for (size_t i = 0; i < a.size(); i++) total += a[i] * a[i] + b[i] * b[i];
  double tail = 0;
  size_t n = a.size();
  while (n > 64) {
    const double e = a[n - 1] * a[n - 1] + b[n - 1] * b[n - 1];
    if (tail + e > total * 1e-16) break;
    tail += e;
    n--;
  }
  return n;
}

}  // namespace

scratchProcessor::scratchProcessor(const edition& e) : p_(std::make_unique<processor>(e)) {}
scratchProcessor::~scratchProcessor() = default;

void scratchProcessor::Take(const shownValues& v) {
  for (uint32_t id = 0; id < controlCount; id++) p_->controls[id]->SetNormalized(v.normalized[id]);
  p_->edited->store(v.touched, std::memory_order_release);
}

errors::Result<crossoverResponse> scratchProcessor::MeasureCrossover(double rate) {
  if (!(rate >= minMeasuredRate && rate <= maxMeasuredRate)) {
    return errors::Fail(errors::New(text::Sprintf("the rate %s Hz is outside %s..%s", text::FormatFloat(rate).c_str(),
                                                  text::FormatFloat(minMeasuredRate).c_str(),
                                                  text::FormatFloat(maxMeasuredRate).c_str())));
  }
  auto bands = measureBands(*p_, rate, size_t(std::ceil(2 * rate)));
  if (!bands) return errors::Fail(bands.error());
  const size_t n = audibleLength(bands->low, bands->high);
  crossoverResponse r;
  r.rate = rate;
  r.low.assign(bands->low.begin(), bands->low.begin() + ptrdiff_t(n));
  r.high.assign(bands->high.begin(), bands->high.begin() + ptrdiff_t(n));
  r.sum.resize(n);
  for (size_t i = 0; i < n; i++) r.sum[i] = r.low[i] + r.high[i];
  const crossoverSetting c = crossoverOf(*p_);
  r.setHz = c.frequency;
  r.designRate = c.designRate;
  r.order = c.order;
  // The cuts know only the rate they are designed for: at another rate they split elsewhere.
  r.splitHz = c.frequency * rate / c.designRate;
  return r;
}

double scratchProcessor::Transfer(uint32_t driveID, double x) const { return bandTransfer(*p_, driveID, x); }

errors::Result<crossoverResponse> measureCrossover(const processorView& live, double rate) {
  scratchProcessor scratch(live.Edition());
  scratch.Take(shownValuesOf(live));
  return scratch.MeasureCrossover(rate);
}

}  // namespace tarnwick
