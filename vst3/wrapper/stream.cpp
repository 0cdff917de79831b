#include "vst3/wrapper/stream.h"

#include <algorithm>
#include <limits>

#include "framework/text/text.h"
#include "vst3/wrapper/errors.h"

namespace nuvrel::vst3 {

namespace {

constexpr size_t maxHostCount = size_t(std::numeric_limits<int32_t>::max());

const abi::IBStreamVtbl* table(abi::IBStream* s) { return s ? s->lpVtbl : nullptr; }

}  // namespace

std::string StreamError::Text() const {
  return text::Sprintf("vst3: stream %s failed with tresult 0x%08X", Op.c_str(), uint32_t(Code));
}

errors::Error StreamError::Err() const { return errors::WithCause(Text(), ErrStreamFailure); }

errors::Result<size_t> StreamWrapper::Read(std::span<uint8_t> buf) {
  const abi::IBStreamVtbl* t = table(stream);
  if (!t) return errors::Fail(ErrNilStream);
  if (buf.empty()) return size_t(0);
  if (!t->read) return errors::Fail(ErrNotImplemented);
  const int32_t want = int32_t(std::min(buf.size(), maxHostCount));
  int32_t got = 0;
  if (abi::tresult r = t->read(stream, buf.data(), want, &got); r != abi::kResultOk)
    return errors::Fail(StreamError{"read", r}.Err());
  // A count beyond the request would have the caller trust bytes the host never wrote.
  if (got < 0 || got > want) return errors::Fail(ErrInvalidLength);
  return size_t(got);
}

errors::Error StreamWrapper::Write(std::span<const uint8_t> data) { return Write(data, nullptr); }

errors::Error StreamWrapper::Write(std::span<const uint8_t> data, size_t* written) {
  if (written) *written = 0;
  const abi::IBStreamVtbl* t = table(stream);
  if (!t) return ErrNilStream;
  if (data.empty()) return {};
  if (!t->write) return ErrNotImplemented;
  const int32_t want = int32_t(std::min(data.size(), maxHostCount));
  int32_t got = 0;
  // The host's signature takes a mutable buffer; it only reads from it.
  if (abi::tresult r = t->write(stream, const_cast<uint8_t*>(data.data()), want, &got); r != abi::kResultOk)
    return StreamError{"write", r}.Err();
  if (written) *written = size_t(std::max(got, 0));
  if (got != want || size_t(want) != data.size()) return ErrShortWrite;
  return {};
}

errors::Result<int64_t> StreamWrapper::Seek(int64_t position, int32_t mode) {
  const abi::IBStreamVtbl* t = table(stream);
  if (!t) return errors::Fail(ErrNilStream);
  if (!t->seek) return errors::Fail(ErrNotImplemented);
  int64_t result = 0;
  if (abi::tresult r = t->seek(stream, position, mode, &result); r != abi::kResultOk)
    return errors::Fail(StreamError{"seek", r}.Err());
  return result;
}

errors::Result<int64_t> StreamWrapper::Tell() {
  const abi::IBStreamVtbl* t = table(stream);
  if (!t) return errors::Fail(ErrNilStream);
  if (!t->tell) return errors::Fail(ErrNotImplemented);
  int64_t pos = 0;
  if (abi::tresult r = t->tell(stream, &pos); r != abi::kResultOk) return errors::Fail(StreamError{"tell", r}.Err());
  return pos;
}

errors::Result<std::vector<uint8_t>> StreamWrapper::ReadAll() {
  if (!table(stream)) return errors::Fail(ErrNilStream);
  auto start = Tell();
  if (!start) return readChunked();
  auto end = Seek(0, SeekEnd);
  if (!end) return readChunked();
  // A host may report any positions at all; their distance must not wrap around.
  int64_t length = 0;
  if (__builtin_sub_overflow(*end, *start, &length)) length = *end > *start ? MaxStreamSize + 1 : -1;
  if (length <= 0) {
    if (auto back = Seek(*start, SeekSet); !back) return errors::Fail(back.error());
    return std::vector<uint8_t>{};
  }
  if (length > MaxStreamSize) return errors::Fail(ErrInvalidLength);
  if (!Seek(*start, SeekSet)) return readChunked();

  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  size_t filled = 0;
  while (filled < bytes.size()) {
    auto n = Read(std::span<uint8_t>(bytes).subspan(filled));
    if (!n) return errors::Fail(n.error());
    if (*n == 0) break;
    filled += *n;
  }
  bytes.resize(filled);
  return bytes;
}

errors::Result<std::vector<uint8_t>> StreamWrapper::readChunked() {
  std::vector<uint8_t> bytes;
  uint8_t chunk[readChunkSize];
  for (;;) {
    auto n = Read(chunk);
    if (!n) return errors::Fail(n.error());
    if (bytes.size() + *n > size_t(MaxStreamSize)) return errors::Fail(ErrInvalidLength);
    bytes.insert(bytes.end(), chunk, chunk + *n);
    if (*n < readChunkSize) break;
  }
  return bytes;
}

}  // namespace nuvrel::vst3
