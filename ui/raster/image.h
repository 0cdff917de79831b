#pragma once
// The 8-bit RGBA image every painting layer shares: rows of 4-byte R, G, B, A pixels, Stride
// bytes apart, not premultiplied.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace nuvrel::raster {

struct Color {
  uint8_t R = 0, G = 0, B = 0, A = 255;
  bool operator==(const Color&) const = default;
};

struct Image {
  int Width = 0;
  int Height = 0;
  int Stride = 0;  // bytes per row, at least 4 * Width
  std::vector<uint8_t> Pix;

  bool Empty() const { return Width <= 0 || Height <= 0; }
  uint8_t* Row(int y) { return Pix.data() + size_t(y) * size_t(Stride); }
  const uint8_t* Row(int y) const { return Pix.data() + size_t(y) * size_t(Stride); }
  uint8_t* At(int x, int y) { return Row(y) + 4 * size_t(x); }
  const uint8_t* At(int x, int y) const { return Row(y) + 4 * size_t(x); }
};

// A transparent image of the given size (none for a side <= 0).
inline Image NewImage(int width, int height) {
  Image img;
  if (width <= 0 || height <= 0) return img;
  img.Width = width;
  img.Height = height;
  img.Stride = 4 * width;
  img.Pix.assign(size_t(img.Stride) * size_t(height), 0);
  return img;
}

}  // namespace nuvrel::raster
