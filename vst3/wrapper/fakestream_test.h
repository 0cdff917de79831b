#pragma once
// The in-memory host stream the stream and plug-in state tests read and write through.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "vst3/abi/base.h"
#include "vst3/wrapper/stream.h"

namespace nuvrel::vst3::testing {

// An in-memory host stream with switches for each way a host can misbehave.
struct fakeStream {
  abi::IBStream base{&vtbl};
  std::vector<uint8_t> data;
  int64_t pos = 0;
  abi::tresult readResult = abi::kResultOk;
  abi::tresult writeResult = abi::kResultOk;
  abi::tresult seekResult = abi::kResultOk;
  abi::tresult tellResult = abi::kResultOk;
  int32_t maxRead = INT32_MAX;   // the most one read hands back
  int32_t maxWrite = INT32_MAX;  // the most one write takes
  std::optional<int32_t> reportedRead;  // the count a read claims regardless
  int64_t fakeEnd = -1;          // when >= 0, where SeekEnd lands
  std::optional<int64_t> endOverride;  // any position at all for SeekEnd
  int reads = 0;
  int writes = 0;
  std::vector<int32_t> readSizes;

  abi::IBStream* stream() { return &base; }
  void rewind() { pos = 0; }
  static fakeStream* self(abi::IBStream* s) { return reinterpret_cast<fakeStream*>(s); }

  static abi::tresult read(abi::IBStream* s, void* buf, int32_t n, int32_t* got) {
    fakeStream* f = self(s);
    f->reads++;
    f->readSizes.push_back(n);
    if (f->readResult != abi::kResultOk) return f->readResult;
    const int64_t left = std::max<int64_t>(int64_t(f->data.size()) - f->pos, 0);
    const int32_t k = int32_t(std::min<int64_t>({int64_t(n), left, int64_t(f->maxRead)}));
    std::memcpy(buf, f->data.data() + f->pos, size_t(k));
    f->pos += k;
    *got = f->reportedRead.value_or(k);
    return abi::kResultOk;
  }
  static abi::tresult write(abi::IBStream* s, void* buf, int32_t n, int32_t* put) {
    fakeStream* f = self(s);
    f->writes++;
    if (f->writeResult != abi::kResultOk) return f->writeResult;
    const int32_t k = std::min(n, f->maxWrite);
    const auto* b = static_cast<const uint8_t*>(buf);
    f->data.insert(f->data.end(), b, b + k);
    *put = k;
    return abi::kResultOk;
  }
  static abi::tresult seek(abi::IBStream* s, int64_t p, int32_t mode, int64_t* result) {
    fakeStream* f = self(s);
    if (f->seekResult != abi::kResultOk) return f->seekResult;
    const int64_t end = f->fakeEnd >= 0 ? f->fakeEnd : int64_t(f->data.size());
    f->pos = mode == SeekSet ? p : mode == SeekCur ? f->pos + p : f->endOverride ? *f->endOverride : end + p;
    if (result) *result = f->pos;
    return abi::kResultOk;
  }
  static abi::tresult tell(abi::IBStream* s, int64_t* p) {
    fakeStream* f = self(s);
    if (f->tellResult != abi::kResultOk) return f->tellResult;
    *p = f->pos;
    return abi::kResultOk;
  }
  static inline const abi::IBStreamVtbl vtbl = {nullptr, nullptr, nullptr, read, write, seek, tell};
};

}  // namespace nuvrel::vst3::testing
