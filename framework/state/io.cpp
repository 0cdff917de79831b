#include "framework/state/io.h"

#include <algorithm>
#include <cstring>

namespace nuvrel::state {

const errors::Error ErrUnexpectedEOF = errors::New("unexpected EOF");

errors::Result<size_t> ReadUpTo(Reader& r, std::span<uint8_t> buf) {
  size_t done = 0;
  while (done < buf.size()) {
    auto n = r.Read(buf.subspan(done));
    if (!n) return errors::Fail(n.error());
    if (*n == 0) break;
    // A reader that claims more than it was asked for is not trusted past the buffer.
    done += std::min(*n, buf.size() - done);
  }
  return done;
}

errors::Error ReadFull(Reader& r, std::span<uint8_t> buf) {
  auto n = ReadUpTo(r, buf);
  if (!n) return n.error();
  if (*n < buf.size()) return ErrUnexpectedEOF;
  return {};
}

errors::Error MemoryWriter::Write(std::span<const uint8_t> data) {
  buf_.insert(buf_.end(), data.begin(), data.end());
  return {};
}

errors::Result<size_t> MemoryReader::Read(std::span<uint8_t> buf) {
  const size_t n = std::min(buf.size(), Remaining());
  if (n > 0) std::memcpy(buf.data(), data_.data() + pos_, n);
  pos_ += n;
  return n;
}

errors::Result<size_t> LimitedReader::Read(std::span<uint8_t> buf) {
  if (left_ == 0 || buf.empty()) return size_t(0);
  if (buf.size() > left_) buf = buf.first(size_t(left_));
  auto n = r_.Read(buf);
  if (!n) return n;
  const size_t got = std::min(*n, buf.size());
  left_ -= got;
  return got;
}

}  // namespace nuvrel::state
