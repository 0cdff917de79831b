#include "framework/process/context.h"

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
    : params(params_),
      // Never less than one entry per parameter, so every parameter's last point has room.
      paramChanges(size_t(std::max(std::clamp(maxBlockSize, int32_t(minParameterChanges), int32_t(maxParameterChanges)),
                                   params_ ? params_->Count() : 0))),
      sortScratch(paramChanges.size()),
      eventBuffer(midi::NewEventBuffer()) {}

int32_t Context::inferredNumSamples() const {
  if (!Input.empty() && !Input.front().empty()) return int32_t(Input.front().size());
  if (!Output.empty()) return int32_t(Output.front().size());
  return 0;
}

void Context::Clear() {
  for (Channel& ch : Output) std::fill(ch.begin(), ch.end(), 0.0f);
}

void Context::mergeParameterChange(uint32_t id, double value, int32_t offset) {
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

void ShareChangeStore(std::span<int32_t> keep, int32_t capacity) {
  const auto used = [&](int32_t limit) {
    int64_t sum = 0;
    for (int32_t n : keep) sum += std::min(n, limit);
    return sum;
  };
  int32_t hi = 0;
  for (int32_t n : keep) hi = std::max(hi, n);
  if (used(hi) <= capacity) return;
  // The largest limit that still fits; the store's leftover goes one entry each to the queues
  // the limit cut, in queue order.
  int32_t lo = 0;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo + 1) / 2;
    if (used(mid) <= capacity)
      lo = mid;
    else
      hi = mid - 1;
  }
  int64_t left = capacity - used(lo);
  for (int32_t& n : keep) {
    const bool cut = n > lo;
    n = std::min(n, lo);
    if (cut && left > 0) {
      ++n;
      --left;
    }
  }
}

std::unique_ptr<Context> NewContext(int32_t maxBlockSize, param::Registry* params) {
  return std::make_unique<Context>(maxBlockSize, params);
}

}  // namespace nuvrel::process
