#pragma once
// The editor's pictures as PNG files, painted and embedded at build time.
#include <cstddef>
#include <cstdint>
#include <span>

namespace tarnwick {

extern const uint8_t mountainPNG[];
extern const size_t mountainPNGSize;
extern const uint8_t knurledPNG[];
extern const size_t knurledPNGSize;
extern const uint8_t ivoryPNG[];
extern const size_t ivoryPNGSize;
extern const uint8_t wordmarkPNG[];
extern const size_t wordmarkPNGSize;

}  // namespace tarnwick
