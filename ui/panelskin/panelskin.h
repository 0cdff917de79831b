#pragma once
// The painting kit of a skinned editor: decoded pictures, pictures resized to the painting
// scale, soft shapes given as a coverage function per pixel, centred lettering, and cached
// redraws of the areas that change. Positions and sizes are logical units; the brush
// multiplies them by its Scale to reach frame pixels. Images hold 8-bit RGBA with straight
// (not premultiplied) alpha, like every painting layer; filtering premultiplies internally so
// that transparent surrounds do not bleed their colour into edges.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "framework/errors/errors.h"
#include "ui/fontstore/face.h"
#include "ui/raster/image.h"

namespace nuvrel::panelskin {

using raster::Color;
using raster::Image;

// A pixel rectangle, minimum corner inclusive, maximum exclusive.
struct Rect {
  int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;

  bool Empty() const { return X0 >= X1 || Y0 >= Y1; }
  int Dx() const { return X1 - X0; }
  int Dy() const { return Y1 - Y0; }
  Rect Intersect(const Rect& o) const;
  bool operator==(const Rect&) const = default;
};

// An image placed in the frame with its top-left pixel at (X, Y), so that a part's own image
// can be painted in frame coordinates. An Image converts to a target at the origin.
struct Target {
  Image* Img = nullptr;
  int X = 0, Y = 0;

  Target(Image& img, int x = 0, int y = 0) : Img(&img), X(x), Y(y) {}
  Rect Bounds() const { return {X, Y, X + Img->Width, Y + Img->Height}; }
  // The pixel at frame position (fx, fy), which must lie inside Bounds.
  uint8_t* At(int fx, int fy) const { return Img->At(fx - X, fy - Y); }
};

// The lettering font: the font file and the height of its capitals as a fraction of the size.
struct Font {
  std::span<const uint8_t> font;  // must outlive every brush using it (built-in data does)
  double capitals = 0;
};

// Parses a built-in font file; one that does not parse is a fault.
Font ParseFont(std::span<const uint8_t> data, double capitals);

// Decodes an encoded picture (PNG) into an RGBA image at origin 0,0, pixel for pixel.
errors::Result<Image> DecodePicture(std::span<const uint8_t> data);

// The built-in picture at data, decoded on first use and kept for the process (safe from any
// thread). The same data always yields the same image object, so brush caches keyed by the
// picture's identity hold. A picture that does not decode is a fault.
const Image& Picture(std::span<const uint8_t> data);

// Mixes ink into one pixel: strength clamped to 0..1, c = trunc(a * 256 + 0.5), each of red,
// green and blue becomes (old * (256 - c) + ink * c + 128) >> 8; alpha stays.
inline void Blend(uint8_t* pixel, Color ink, double strength) {
  double a = strength < 0 ? 0 : (strength > 1 ? 1 : strength);
  if (!(a == a)) a = 0;  // NaN from a degenerate shape function
  int c = int(a * 256 + 0.5);
  pixel[0] = uint8_t((pixel[0] * (256 - c) + ink.R * c + 128) >> 8);
  pixel[1] = uint8_t((pixel[1] * (256 - c) + ink.G * c + 128) >> 8);
  pixel[2] = uint8_t((pixel[2] * (256 - c) + ink.B * c + 128) >> 8);
}

// t = clamp((v - from) / (to - from), 0, 1); t * t * (3 - 2t). from > to gives a falling edge.
double Smooth(double from, double to, double v);

// Signed distance from (x, y) to a box centred at the origin with half sizes halfWidth and
// halfHeight whose corners are rounded with radius; negative inside.
double RoundedBox(double x, double y, double halfWidth, double halfHeight, double radius);

// The affine map from source pixel space (a, b) to destination pixel space:
// x = A * a + B * b + C, y = D * a + E * b + F.
struct Affine {
  double A = 1, B = 0, C = 0, D = 0, E = 1, F = 0;
};

// Maps the area of src through m into dst with bilinear resampling, composited source-over.
// Destination pixels whose centre maps back outside the area are left alone; samples near
// the area's edges repeat its outermost pixels. A singular map draws nothing.
void TransformBilinear(Target dst, const Affine& m, const Image& src, Rect area);

// The smallest rectangle within area holding every pixel of img whose alpha is not 0
// (empty when there is none).
Rect InkBounds(const Image& img, Rect area);

// Copies the overlap of src (placed at the given frame position) into dst, replacing pixels.
void Copy(Target dst, const Image& src, int x, int y);

// Source-over of src (placed at the given frame position) onto dst, by the rasterizer's rule.
void Over(Target dst, const Image& src, int x, int y);

// Resizes the whole of src to w by h pixels with the Catmull-Rom kernel (widened when
// shrinking, so every source pixel contributes). An empty source or size gives an empty image.
Image ResizeCatmullRom(const Image& src, int w, int h);

// What a cached part shows: any value comparable with ==, compared by type and value. A
// default Shown shows nothing and equals only another empty one.
class Shown {
 public:
  Shown() = default;
  template <class T>
    requires(!std::is_same_v<std::decay_t<T>, Shown>)
  Shown(T&& value)  // NOLINT: implicit, so callers pass their state as it is
      : held_(std::make_shared<holder<std::decay_t<T>>>(std::forward<T>(value))) {}

  bool HasValue() const { return held_ != nullptr; }
  friend bool operator==(const Shown& a, const Shown& b) {
    if (!a.held_ || !b.held_) return a.held_ == b.held_;
    return a.held_->type() == b.held_->type() && a.held_->equals(*b.held_);
  }

 private:
  struct base {
    virtual ~base() = default;
    virtual const std::type_info& type() const = 0;
    virtual bool equals(const base& o) const = 0;
  };
  template <class T>
  struct holder final : base {
    explicit holder(T v) : value(std::move(v)) {}
    const std::type_info& type() const override { return typeid(T); }
    bool equals(const base& o) const override {
      return bool(value == static_cast<const holder&>(o).value);
    }
    T value;
  };
  std::shared_ptr<const base> held_;
};

class Brush {
 public:
  Brush();
  ~Brush();
  Brush(Brush&&) noexcept;
  Brush& operator=(Brush&&) noexcept;

  // Frame pixels per logical unit.
  double Scale = 1;

  // Sets the scale and font and empties every cache (faces, resized pictures, parts).
  void Reset(double scale, Font font);

  // The pixel rectangle of a logical one: floor of the first corner, ceil of the second.
  Rect Pixels(double x, double y, double w, double h) const;

  // Anti-aliased coverage at a signed distance in logical units: clamp(0.5 - d * Scale, 0, 1).
  double Cover(double distance) const {
    double c = 0.5 - distance * Scale;
    return c < 0 ? 0 : (c > 1 ? 1 : c);
  }

  // Paints a soft shape over the logical rectangle (clipped to the image): strength is
  // evaluated once per pixel at the logical position of the pixel's centre, and ink is blended
  // where it is above 0.
  template <class F>
  void Shade(Target img, double x, double y, double w, double h, Color ink, F&& strength) const {
    Rect r = Pixels(x, y, w, h).Intersect(img.Bounds());
    for (int j = r.Y0; j < r.Y1; j++) {
      double ly = (j + 0.5) / Scale;
      for (int i = r.X0; i < r.X1; i++) {
        double s = strength((i + 0.5) / Scale, ly);
        if (s > 0) Blend(img.At(i, j), ink, s);
      }
    }
  }

  // The source resized to w by h pixels, cached by the source's identity: once a picture has a
  // copy in this brush, that copy is returned whatever size is asked.
  const Image& Resized(const Image& src, int w, int h);

  // Draws src source-over into the logical rectangle: size and corner rounded half away from
  // zero (each side at least 1 pixel), through Resized.
  void Sprite(Target img, const Image& src, double x, double y, double w, double h);

  // Draws text in ink centred horizontally on x and with its capitals centred vertically on y,
  // at size logical units (a face per size is cached).
  void Text(Target img, double x, double y, double size, Color ink, std::string_view text);

  // Cached redraw of an area. The part with this id is created on first use over the logical
  // rectangle clipped to the plate; later rectangles are ignored. When shown differs from what
  // the part shows (a new part is always drawn), the plate is copied into the part and paint
  // draws the changing content on top, in frame coordinates. The part is then copied into img.
  void Part(Target img, const Image& plate, uint32_t id, const Shown& shown, double x, double y,
            double w, double h, const std::function<void(Target)>& paint);

 private:
  struct part {
    Shown shown;
    bool drawn = false;
    Rect place;
    Image img;
  };
  Font font_;
  std::map<double, std::unique_ptr<fontstore::Face>> faces_;
  std::map<const Image*, Image> scaled_;
  std::map<uint32_t, part> parts_;
};

}  // namespace nuvrel::panelskin
