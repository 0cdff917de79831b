#pragma once
// A TrueType face at one pixel size, unhinted, for measuring and drawing UI text.
//
// Text is UTF-8 (malformed bytes count as U+FFFD). Advances are the unhinted advance widths
// in 1/64 pixel, each glyph's rounded separately, plus pair kerning from the font's 'kern'
// table when it has one (OpenType GPOS kerning is not applied). Glyphs are drawn at their
// fractional pen positions, so drawing and measuring agree.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "ui/raster/image.h"

namespace nuvrel::fontstore {

class Face {
 public:
  // Parses data, which must outlive the face (the built-in arrays do), at pixelSize pixels
  // per em: the size in 1/64 pixel is pixelSize * 64 + 0.5, truncated, and at least one
  // pixel (TrueType scaling refuses smaller sizes; NaN counts as small). A font that does not
  // parse is a fault (errors::Panic): only built-in fonts are parsed here.
  Face(std::span<const uint8_t> data, double pixelSize);
  ~Face();
  Face(Face&& other) noexcept;
  Face& operator=(Face&& other) noexcept;
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;

  // The requested size in 1/64 pixel.
  int64_t Size64() const { return size64_; }
  bool HasKerning() const;

  // Width of text in 1/64 pixel.
  int64_t Advance(std::string_view text) const;

  // Composites glyph coverage x color alpha source-over (raster::BlendPixel) into img, pen
  // starting at penX (1/64 pixel; whole pixels expected, fractions are honoured) on the
  // baseline row baselineY. Clipped to the image.
  void Draw(raster::Image& img, std::string_view text, int64_t penX, int baselineY,
            raster::Color color) const;

  // Vertical metrics in pixels at this size, positive upwards from the baseline (Descender
  // is negative). CapHeight is the font's capital height (OS/2 table), or the top of 'H'
  // when the table lacks it.
  double Ascender() const;
  double Descender() const;
  double CapHeight() const;

 private:
  void* face_ = nullptr;  // FT_Face, kept opaque so users need no FreeType headers
  int64_t size64_ = 0;
  double capHeight_ = 0;
};

}  // namespace nuvrel::fontstore
