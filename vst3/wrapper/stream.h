#pragma once
// The host's IBStream as a byte stream: one host call per operation, host failures turned into
// error values, and a whole-stream read bounded by MaxStreamSize.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "framework/errors/errors.h"
#include "framework/state/io.h"
#include "vst3/abi/base.h"

namespace nuvrel::vst3 {

inline constexpr int32_t SeekSet = abi::kIBSeekSet;
inline constexpr int32_t SeekCur = abi::kIBSeekCur;
inline constexpr int32_t SeekEnd = abi::kIBSeekEnd;

// The largest state read from a host stream.
inline constexpr int64_t MaxStreamSize = 268435456;
inline constexpr size_t readChunkSize = 4096;

// A host stream call that answered a non-zero tresult. Its error unwraps to ErrStreamFailure.
struct StreamError {
  std::string Op;  // "read", "write", "seek" or "tell"
  int32_t Code = 0;

  std::string Text() const;
  errors::Error Err() const;
};

class StreamWrapper : public state::Reader, public state::Writer {
 public:
  explicit StreamWrapper(abi::IBStream* s) : stream(s) {}

  // One host read; the count may be short or 0.
  errors::Result<size_t> Read(std::span<uint8_t> buf) override;
  // One host write; a short write is an error.
  errors::Error Write(std::span<const uint8_t> data) override;
  // As Write, also giving the count the host reported.
  errors::Error Write(std::span<const uint8_t> data, size_t* written);
  errors::Result<int64_t> Seek(int64_t position, int32_t mode);
  errors::Result<int64_t> Tell();
  // The rest of the stream from the current position.
  errors::Result<std::vector<uint8_t>> ReadAll();

  abi::IBStream* stream;

 private:
  errors::Result<std::vector<uint8_t>> readChunked();
};

}  // namespace nuvrel::vst3
