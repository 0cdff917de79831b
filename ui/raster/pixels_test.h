#pragma once
// Pixel helpers for the tests of the painting layers.
#include <cstdint>

#include "ui/raster/image.h"

namespace nuvrel::raster {

// An image of the given size with every pixel set to c.
inline Image filled(int w, int h, Color c) {
  Image img = NewImage(w, h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      uint8_t* p = img.At(x, y);
      p[0] = c.R, p[1] = c.G, p[2] = c.B, p[3] = c.A;
    }
  return img;
}

inline Color at(const Image& img, int x, int y) {
  const uint8_t* p = img.At(x, y);
  return {p[0], p[1], p[2], p[3]};
}

}  // namespace nuvrel::raster
