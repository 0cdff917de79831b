#include "plugins/tarnwick/chart/measure.h"

#include <algorithm>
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

double magnitudeDb(const std::vector<double>& h, double rate, double hz) {
  const std::complex<double> turn = std::polar(1.0, -2 * std::numbers::pi * hz / rate);
  std::complex<double> z = 1, sum = 0;
  for (size_t n = 0; n < h.size(); n++) {
    sum += h[n] * z;
    z *= turn;
    if ((n & 1023) == 1023) z /= std::abs(z);  // keep the phasor on the unit circle
  }
  return 20 * std::log10(std::max(std::abs(sum), 1e-12));
}

double crossoverResponse::LowDb(double hz) const { return magnitudeDb(low, rate, hz); }
double crossoverResponse::HighDb(double hz) const { return magnitudeDb(high, rate, hz); }
double crossoverResponse::SumDb(double hz) const { return magnitudeDb(sum, rate, hz); }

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
