#pragma once
// Anti-aliased filling of straight-segment paths into 8-bit RGBA images.
//
// Coordinates are pixels: pixel (x, y) covers the square [x, x+1) x [y, y+1), y grows
// downwards. Curves are flattened when they are added to a path, with a tolerance in path
// units (default 1/50), so build paths in the units they are filled in, or transform them
// before a large magnification only after raising the tolerance.
//
// Coverage is the exact area of each pixel inside the path (no gamma), quantized to 8 bits.
// Blending works on non-premultiplied RGBA. With weight w = coverage * colour alpha (0..1),
// source colour S (RGB, alpha w) and destination D (RGB, alpha d):
//   out.A   = w + d * (1 - w)
//   out.RGB = (S * w + D * d * (1 - w)) / out.A      (all zero when out.A is 0)
// which is Porter-Duff source-over done through premultiplication; on an opaque destination
// it is simply D + (S - D) * w. Multiply and screen first replace S by
// (1 - d) * S + d * B(S, D) with B = S * D (multiply) or S + D - S * D (screen), then
// composite source-over as above. Every channel result is rounded to the nearest integer.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

#include "ui/raster/image.h"

namespace nuvrel::raster {

struct Point {
  double X = 0, Y = 0;
  bool operator==(const Point&) const = default;
};

// Affine map x' = A*x + B*y + C, y' = D*x + E*y + F (a 2x3 matrix, row-major).
struct Transform {
  double A = 1, B = 0, C = 0;
  double D = 0, E = 1, F = 0;

  static Transform Identity() { return {}; }
  static Transform Translate(double tx, double ty) { return {1, 0, tx, 0, 1, ty}; }
  static Transform Scale(double sx, double sy) { return {sx, 0, 0, 0, sy, 0}; }
  // Positive angles (radians) turn +x towards +y, that is clockwise on screen.
  static Transform Rotate(double radians);
  // x' = x + kx*y, y' = ky*x + y.
  static Transform Shear(double kx, double ky) { return {1, kx, 0, ky, 1, 0}; }

  // This map followed by next.
  Transform Then(const Transform& next) const;
  // The inverse map; the identity when this one is singular.
  Transform Inverted() const;
  Point Apply(Point p) const { return {A * p.X + B * p.Y + C, D * p.X + E * p.Y + F}; }
  bool operator==(const Transform&) const = default;
};

// One subpath: its points in order; Closed only records that Close was called, filling
// always treats a subpath as closed.
struct Contour {
  std::vector<Point> Points;
  bool Closed = false;
};

class Path {
 public:
  explicit Path(double tolerance = 0.02) : tolerance_(tolerance > 0 ? tolerance : 0.02) {}

  void MoveTo(double x, double y);
  void LineTo(double x, double y);  // a MoveTo when there is no current point
  void Close();
  void QuadTo(double cx, double cy, double x, double y);
  void CubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y);
  // An arc of the ellipse centred on (cx, cy) with radii rx, ry from angle a0 to a1 (radians,
  // measured as in Transform::Rotate; a1 < a0 sweeps the other way). Joins the current point
  // to the arc's start with a line, or starts a subpath there when there is none.
  void ArcTo(double cx, double cy, double rx, double ry, double a0, double a1);
  // Closed subpaths.
  void Rect(double x, double y, double w, double h);
  void Ellipse(double cx, double cy, double rx, double ry);
  void Circle(double cx, double cy, double r) { Ellipse(cx, cy, r, r); }
  void Append(const Path& other);

  // Every point mapped through t (the tolerance stays as it is).
  void Apply(const Transform& t);
  Path Transformed(const Transform& t) const;

  bool Empty() const { return contours_.empty(); }
  double Tolerance() const { return tolerance_; }
  const std::vector<Contour>& Contours() const { return contours_; }
  // The bounding box of all points: min and max; both zero for an empty path.
  std::pair<Point, Point> Bounds() const;

 private:
  Point current() const { return contours_.back().Points.back(); }
  double tolerance_;
  std::vector<Contour> contours_;
};

// A rectangle whose corners are quarter-circle arcs of the given radius around centres inset
// by the radius from each corner. When the radii along one side add up to more than that
// side, all four radii are scaled down by the same factor. Radius <= 0 gives a plain
// rectangle; w or h <= 0 gives an empty path.
Path RoundedRect(double x, double y, double w, double h, double radius, double tolerance = 0.02);
// Per-corner radii: top-left, top-right, bottom-right, bottom-left.
Path RoundedRect(double x, double y, double w, double h, double rtl, double rtr, double rbr,
                 double rbl, double tolerance = 0.02);

struct ColorStop {
  double Offset = 0;  // 0..1
  Color Stop;
  bool operator==(const ColorStop&) const = default;
};

// Colours are interpolated per channel between neighbouring stops, on non-premultiplied
// values; before the first stop and after the last the end colours continue. No stops is
// transparent. Gradient positions are in pixels and are sampled at pixel centres.
struct LinearGradient {
  Point From, To;  // offset 0 at From, 1 at To, constant along perpendiculars
  std::vector<ColorStop> Stops;
};

struct RadialGradient {
  Point Center;
  double Radius = 0;  // offset = distance from Center / Radius
  std::vector<ColorStop> Stops;
};

using Paint = std::variant<Color, LinearGradient, RadialGradient>;

enum class FillRule { NonZero, EvenOdd };
enum class BlendMode { SourceOver, Multiply, Screen };

struct FillStyle {
  FillRule Rule = FillRule::NonZero;
  BlendMode Mode = BlendMode::SourceOver;
};

// One source pixel (colour with its weight already in A) composited over one destination
// pixel with the formulas above.
void BlendPixel(uint8_t* dst, Color src, BlendMode mode = BlendMode::SourceOver);

// A rasterizer bound to caller-owned pixels; it keeps its scratch buffers between fills, so
// reuse one per target. Pixels outside width x height are never touched.
class Context {
 public:
  Context() = default;
  Context(uint8_t* pix, int width, int height, int stride);
  explicit Context(Image& img) : Context(img.Pix.data(), img.Width, img.Height, img.Stride) {}

  void Fill(const Path& path, const Paint& paint, const FillStyle& style = {});
  // The 8-bit coverage of every pixel (row-major, width x height), without painting:
  // for callers that composite by their own rules.
  std::vector<uint8_t> Coverage(const Path& path, FillRule rule = FillRule::NonZero);

  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  struct Edge {
    double x0, y0, x1, y1;  // y0 < y1
    double dxdy;
    float dir;
  };
  // Calls span(y, x0, x1, coverage) for each run of equal non-zero coverage.
  template <class SpanFn>
  void rasterize(const Path& path, FillRule rule, SpanFn&& span);

  uint8_t* pix_ = nullptr;
  int width_ = 0, height_ = 0, stride_ = 0;
  std::vector<Edge> edges_;
  std::vector<size_t> active_;
  std::vector<float> acc_;
  std::vector<std::pair<int, int>> cells_;  // first and last cell each segment touched in a row
  std::vector<Color> ramp_;
};

// A one-off fill through a temporary context.
void Fill(Image& img, const Path& path, const Paint& paint, const FillStyle& style = {});

}  // namespace nuvrel::raster
