#pragma once
// Conversion of 8-bit RGBA images into the pixel layout of a TrueColor display visual.
// Nothing here knows about X11 beyond the visual's description.
#include <cstddef>
#include <cstdint>
#include <span>

#include "framework/errors/errors.h"

namespace nuvrel::pixfmt {

extern const errors::Error ErrFormat;  // "pixfmt: unsupported pixel format"

// A half-open pixel rectangle [X0, X1) x [Y0, Y1).
struct Rect {
  int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  int Dx() const { return X1 - X0; }
  int Dy() const { return Y1 - Y0; }
  bool operator==(const Rect&) const = default;
};

// A read-only view of an 8-bit RGBA image: Pix starts at the pixel at (Bounds.X0, Bounds.Y0),
// rows are Stride bytes apart, 4 bytes per pixel in R, G, B, A order.
struct Image {
  std::span<const uint8_t> Pix{};
  int Stride = 0;
  Rect Bounds;
};

struct Visual {
  uint8_t Depth = 0;
  uint8_t BitsPerPixel = 0;
  uint8_t ScanlinePad = 0;  // 0 means 32
  bool MSBFirst = false;
  uint32_t Red = 0, Green = 0, Bl = 0;

  // Bytes per row of a frame `width` pixels wide.
  size_t Stride(int width) const;
  // The alpha bits of a 32-bit visual, set in every pixel so that it shows opaque.
  uint32_t Opaque() const;
  // The common little-endian 32-bit layout that a plain byte copy can fill.
  bool Fast() const;
  uint32_t Pixel(uint8_t r, uint8_t g, uint8_t b) const;

  // Fills rows [y0, y1) of a width x height frame in dst, stretching or shrinking src to the
  // frame by nearest-neighbour sampling.
  errors::Error Convert(std::span<uint8_t> dst, const Image& src, int width, int height, int y0,
                        int y1) const;
};

// The 8-bit value scaled to the width of the channel mask, rounded.
uint32_t Channel(uint32_t mask, uint8_t value);

}  // namespace nuvrel::pixfmt
