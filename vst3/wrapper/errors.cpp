#include "vst3/wrapper/errors.h"

namespace nuvrel::vst3 {

const errors::Error ErrNilStream = errors::New("nil stream");
const errors::Error ErrShortRead = errors::New("short read");
const errors::Error ErrInvalidLength = errors::New("invalid length");
const errors::Error ErrStreamFailure = errors::New("stream failure");
const errors::Error ErrShortWrite = errors::New("short write");

errors::Error ErrorKind(int32_t code) {
  static const errors::Error unknown = errors::New("unknown error");
  switch (code) {
    case -1: return ErrNotImplemented;
    case -2: return ErrInvalidArgument;
    case -3: return ErrNilStream;
    case -4: return ErrShortRead;
    case -5: return ErrInvalidLength;
    case -6: return ErrStreamFailure;
    case -7: return ErrShortWrite;
    default: return unknown;
  }
}

}  // namespace nuvrel::vst3
