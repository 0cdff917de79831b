#include "pkg/framework/process/context.h"

#include <algorithm>

namespace nuvrel::process {

namespace {

bool earlier(const ParameterChange& a, const ParameterChange& b) { return a.SampleOffset < b.SampleOffset; }

// Runs this short are sorted in place before merging.
constexpr int insertionRun = 32;

void insertionSort(ParameterChange* first, ParameterChange* last) {
  for (ParameterChange* i = first + 1; i < last; ++i) {
    ParameterChange c = *i;
    ParameterChange* j = i;
    for (; j > first && earlier(c, *(j - 1)); --j) *j = *(j - 1);
    *j = c;
  }
}

}  // namespace

double TransportInfo::GetSamplesPerBeat(double sampleRate) const {
  if (!HasTempo || !(Tempo > 0)) return 0;
  return 60 / Tempo * sampleRate;
}

Context::Context(int32_t maxBlockSize, param::Registry* params_)
    : workBuffer(size_t(std::max(maxBlockSize, int32_t(0)))),
      tempBuffer(size_t(std::max(maxBlockSize, int32_t(0)))),
      params(params_),
      paramChanges(size_t(std::clamp(maxBlockSize, int32_t(minParameterChanges), int32_t(maxParameterChanges)))),
      sortScratch(paramChanges.size()),
      eventBuffer(midi::NewEventBuffer()) {
  sampleIn.reserve(maxScratchChannels);
  sampleOut.reserve(maxScratchChannels);
  eventScratch.reserve(eventScratchCapacity);
  dispatchScratch.reserve(eventScratchCapacity);
}

void Context::SetNumSamples(int32_t n) {
  numSamples = n > 0 ? n : 0;
  hasNumSamples = true;
}

int32_t Context::NumSamples() const {
  if (hasNumSamples) return numSamples;
  if (!Input.empty() && !Input.front().empty()) return int32_t(Input.front().size());
  if (!Output.empty()) return int32_t(Output.front().size());
  return 0;
}

void Context::Clear() {
  for (Channel& ch : Output) std::fill(ch.begin(), ch.end(), 0.0f);
}

void Context::AddParameterChange(uint32_t id, double value, int32_t offset) {
  if (size_t(changeCount) < paramChanges.size()) {
    paramChanges[size_t(changeCount)] = ParameterChange{id, value, offset};
    ++changeCount;
    return;
  }
  for (int i = changeCount - 1; i >= 0; --i) {
    ParameterChange& c = paramChanges[size_t(i)];
    if (c.ParamID == id) {
      c.Value = value;
      c.SampleOffset = offset;
      ++coalescedCount;
      return;
    }
  }
  ++droppedCount;
}

void Context::ResetParameterChanges() {
  changeCount = 0;
  coalescedCount = 0;
  droppedCount = 0;
}

// A bottom-up merge sort over the preallocated scratch: std::stable_sort would allocate its
// buffer on the audio thread, and insertion sort alone is quadratic on hosts that send one
// sorted queue per parameter.
void Context::SortParameterChanges() {
  const int n = changeCount;
  if (n < 2) return;
  ParameterChange* src = paramChanges.data();
  if (std::is_sorted(src, src + n, earlier)) return;
  ParameterChange* dst = sortScratch.data();
  for (int lo = 0; lo < n; lo += insertionRun) insertionSort(src + lo, src + std::min(lo + insertionRun, n));
  for (int width = insertionRun; width < n; width *= 2) {
    for (int lo = 0; lo < n; lo += 2 * width) {
      const int mid = std::min(lo + width, n);
      const int hi = std::min(lo + 2 * width, n);
      std::merge(src + lo, src + mid, src + mid, src + hi, dst + lo, earlier);
    }
    std::swap(src, dst);
  }
  if (src != paramChanges.data()) std::copy(src, src + n, paramChanges.data());
}

void Context::ApplyParameterChange(const ParameterChange& change) const {
  if (params == nullptr) return;
  if (param::Parameter* p = params->Get(change.ParamID)) p->SetNormalized(change.Value);
}

std::unique_ptr<Context> NewContext(int32_t maxBlockSize, param::Registry* params) {
  return std::make_unique<Context>(maxBlockSize, params);
}

std::unique_ptr<MultiBusContext> NewMultiBusContext(Context& ctx, const bus::Configuration& config) {
  auto m = std::make_unique<MultiBusContext>();
  m->Ctx = &ctx;
  m->BusConfig = config;
  return m;
}

}  // namespace nuvrel::process
