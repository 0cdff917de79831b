#include "ui/pixfmt/pixfmt.h"

#include <cstring>

namespace nuvrel::pixfmt {

const errors::Error ErrFormat = errors::New("pixfmt: unsupported pixel format");

namespace {

const errors::Error errDestination = errors::New("pixfmt: destination too small");
const errors::Error errSource = errors::New("pixfmt: source image too small");

// Walks floor(x * from / to) for x = 0, 1, 2, ... without a division per step.
struct sampler {
  int64_t step, frac, to;
  int64_t at = 0, rem = 0;
  sampler(int64_t from, int64_t to) : step(from / to), frac(from % to), to(to) {}
  int64_t next() {
    const int64_t v = at;
    at += step;
    rem += frac;
    if (rem >= to) {
      rem -= to;
      ++at;
    }
    return v;
  }
};

// The fast layout as a word operation: R, G, B, A in, B, G, R, alpha out.
void copyRow(uint8_t* __restrict out, const uint8_t* __restrict in, int width, uint8_t alpha) {
  const uint32_t a = uint32_t(alpha) << 24;
  for (int x = 0; x < width; ++x) {
    uint32_t v;
    std::memcpy(&v, in + size_t(x) * 4, 4);
    v = ((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16) | a;
    std::memcpy(out + size_t(x) * 4, &v, 4);
  }
}

bool sourceFits(const Image& src) {
  const int64_t w = src.Bounds.Dx(), h = src.Bounds.Dy();
  if (w <= 0 || h <= 0 || src.Stride < 0) return false;
  if (h > 1 && int64_t(src.Stride) < w * 4) return false;
  return (h - 1) * int64_t(src.Stride) + w * 4 <= int64_t(src.Pix.size());
}

}  // namespace

uint32_t Channel(uint32_t mask, uint8_t value) {
  if (mask == 0) return 0;
  const uint64_t unit = mask & (~mask + 1);
  const uint64_t max = mask / unit;
  return uint32_t(unit * ((max * value + 127) / 255));
}

size_t Visual::Stride(int width) const {
  if (width <= 0) return 0;
  const uint64_t pad = ScanlinePad ? ScanlinePad : 32;
  const uint64_t bits = uint64_t(width) * BitsPerPixel;
  return size_t((bits + pad - 1) / pad * pad / 8);
}

uint32_t Visual::Opaque() const { return Depth == 32 ? ~(Red | Green | Bl) : 0; }

bool Visual::Fast() const {
  return BitsPerPixel == 32 && !MSBFirst && Red == 0xFF0000 && Green == 0xFF00 && Bl == 0xFF;
}

uint32_t Visual::Pixel(uint8_t r, uint8_t g, uint8_t b) const {
  return Channel(Red, r) | Channel(Green, g) | Channel(Bl, b) | Opaque();
}

errors::Error Visual::Convert(std::span<uint8_t> dst, const Image& src, int width, int height,
                              int y0, int y1) const {
  if (BitsPerPixel != 8 && BitsPerPixel != 16 && BitsPerPixel != 24 && BitsPerPixel != 32) {
    return ErrFormat;
  }
  if (width < 0 || height < 0) return errDestination;
  const size_t stride = Stride(width);
  if (dst.size() < size_t(height) * stride || y0 < 0 || y1 > height || y1 < y0) {
    return errDestination;
  }
  if (y0 == y1 || width == 0) return {};
  // Sampling an empty or truncated image would read outside its pixels.
  if (!sourceFits(src)) return errSource;

  const int64_t sw = src.Bounds.Dx(), sh = src.Bounds.Dy();
  const uint8_t* pix = src.Pix.data();
  const bool fast = Fast();
  const uint32_t opaque = Opaque();
  const uint8_t alpha = uint8_t(opaque >> 24);
  const int bytes = BitsPerPixel / 8;

  // Channel values per 8-bit level, so the general path needs no division per pixel.
  uint32_t red[256], green[256], blue[256];
  if (!fast) {
    for (int i = 0; i < 256; ++i) {
      red[i] = Channel(Red, uint8_t(i));
      green[i] = Channel(Green, uint8_t(i));
      blue[i] = Channel(Bl, uint8_t(i));
    }
  }

  for (int y = y0; y < y1; ++y) {
    const int64_t sy = sh == height ? y : int64_t(y) * sh / height;
    const uint8_t* row = pix + sy * src.Stride;
    uint8_t* out = dst.data() + size_t(y) * stride;
    sampler sx(sw, width);
    const bool same = sw == width;
    if (fast && same) {
      copyRow(out, row, width, alpha);
      continue;
    }
    if (fast) {
      for (int x = 0; x < width; ++x) {
        const uint8_t* p = row + sx.next() * 4;
        out[0] = p[2];
        out[1] = p[1];
        out[2] = p[0];
        out[3] = alpha;
        out += 4;
      }
      continue;
    }
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = row + (same ? x : sx.next()) * 4;
      const uint32_t v = red[p[0]] | green[p[1]] | blue[p[2]] | opaque;
      for (int i = 0; i < bytes; ++i) {
        const int shift = MSBFirst ? 8 * (bytes - 1 - i) : 8 * i;
        out[i] = uint8_t(v >> shift);
      }
      out += bytes;
    }
  }
  return {};
}

}  // namespace nuvrel::pixfmt
