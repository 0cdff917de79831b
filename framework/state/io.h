#pragma once
// Byte streams shared by the state format, the program bank and the host stream wrapper.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "framework/errors/errors.h"

namespace nuvrel::state {

extern const errors::Error ErrUnexpectedEOF;  // "unexpected EOF"

class Reader {
 public:
  virtual ~Reader() = default;
  // Reads up to buf.size() bytes; 0 bytes without an error means the end of the stream.
  virtual errors::Result<size_t> Read(std::span<uint8_t> buf) = 0;
};

class Writer {
 public:
  virtual ~Writer() = default;
  virtual errors::Error Write(std::span<const uint8_t> data) = 0;
};

// Reads until buf is full or the stream ends, and gives the count read.
errors::Result<size_t> ReadUpTo(Reader& r, std::span<uint8_t> buf);
// Fills buf completely or fails (ErrUnexpectedEOF when the stream ends first).
errors::Error ReadFull(Reader& r, std::span<uint8_t> buf);

class MemoryWriter : public Writer {
 public:
  errors::Error Write(std::span<const uint8_t> data) override;
  const std::vector<uint8_t>& Bytes() const { return buf_; }
  std::vector<uint8_t> Take() { return std::move(buf_); }

 private:
  std::vector<uint8_t> buf_;
};

class MemoryReader : public Reader {
 public:
  explicit MemoryReader(std::span<const uint8_t> data) : data_(data) {}
  errors::Result<size_t> Read(std::span<uint8_t> buf) override;
  size_t Remaining() const { return data_.size() - pos_; }

 private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
};

// Reads at most limit bytes of the underlying reader, then reports the end.
class LimitedReader : public Reader {
 public:
  LimitedReader(Reader& r, uint64_t limit) : r_(r), left_(limit) {}
  errors::Result<size_t> Read(std::span<uint8_t> buf) override;
  uint64_t Left() const { return left_; }

 private:
  Reader& r_;
  uint64_t left_;
};

}  // namespace nuvrel::state
