#pragma once
// The bridge layer's error kinds. Each is a sentinel with a fixed text and a signed code.
#include <cstdint>

#include "framework/errors/errors.h"

namespace nuvrel::vst3 {

// -1 and -2 are the framework's own kinds, which the runtime answers too.
inline const errors::Error& ErrNotImplemented = errors::ErrNotImplemented;    // -1 "not implemented"
inline const errors::Error& ErrInvalidArgument = errors::ErrInvalidArgument;  // -2 "invalid argument"
extern const errors::Error ErrNilStream;        // -3 "nil stream"
extern const errors::Error ErrShortRead;        // -4 "short read"
extern const errors::Error ErrInvalidLength;    // -5 "invalid length"
extern const errors::Error ErrStreamFailure;    // -6 "stream failure"
extern const errors::Error ErrShortWrite;       // -7 "short write"

// The kind with that code; any other code gives an error reading "unknown error".
errors::Error ErrorKind(int32_t code);

}  // namespace nuvrel::vst3
