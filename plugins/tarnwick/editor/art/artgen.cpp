// Paints the editor's pictures at build time and writes them as PNG files, so that no picture
// is kept in the repository: tarnwick_artgen <output directory>.
#include <png.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "ui/fontstore/fontstore.h"
#include "ui/raster/raster.h"

namespace {

namespace raster = nuvrel::raster;
using raster::Color;
using raster::Image;
using raster::Path;
using raster::Point;
using raster::Transform;

constexpr double pi = std::numbers::pi;

// A small deterministic generator, so every build paints the same pictures.
struct rng {
  uint64_t s;
  explicit rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
  double next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return double(s >> 11) / double(1ull << 53);
  }
  double range(double a, double b) { return a + (b - a) * next(); }
};

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
double smooth(double a, double b, double v) {
  const double t = clamp01((v - a) / (b - a));
  return t * t * (3 - 2 * t);
}
uint8_t byte(double v) { return uint8_t(std::lround(std::clamp(v, 0.0, 255.0))); }
Color rgba(int r, int g, int b, int a = 255) { return Color{uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)}; }

bool writePNG(const std::string& file, const Image& img, bool alpha) {
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, png_uint_32(img.Width), png_uint_32(img.Height), 8,
               alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  if (!alpha) png_set_filler(png, 0, PNG_FILLER_AFTER);
  for (int y = 0; y < img.Height; y++) png_write_row(png, const_cast<png_bytep>(img.Row(y)));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

Path polygon(const std::vector<Point>& pts, double tolerance = 0.02) {
  Path p(tolerance);
  for (size_t i = 0; i < pts.size(); i++) {
    if (i == 0) p.MoveTo(pts[i].X, pts[i].Y);
    else p.LineTo(pts[i].X, pts[i].Y);
  }
  p.Close();
  return p;
}

// Composites a colour through coverage times an 8-bit mask (the mask may be empty: no mask).
void blendCoverage(Image& img, const std::vector<uint8_t>& cover, const std::vector<uint8_t>& mask, Color c) {
  for (int y = 0; y < img.Height; y++) {
    for (int x = 0; x < img.Width; x++) {
      const size_t i = size_t(y) * size_t(img.Width) + size_t(x);
      unsigned w = cover[i];
      if (!mask.empty()) w = w * mask[i] / 255;
      if (w == 0) continue;
      Color s = c;
      s.A = uint8_t(unsigned(c.A) * w / 255);
      if (s.A) raster::BlendPixel(img.At(x, y), s);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The plate: a woodcut poster of two ranges split by a crevasse under a rising sun.

constexpr int plateW = 1961, plateH = 802;
constexpr double layoutW = 784, layoutH = 320;

struct plate {
  Image img = raster::NewImage(plateW, plateH);
  raster::Context ctx{img};
  Transform toPixels = Transform::Scale(plateW / layoutW, plateH / layoutH);
  static constexpr double tol = 0.008;  // in layout units: a fiftieth of a pixel

  void fill(Path p, const raster::Paint& paint, raster::BlendMode mode = raster::BlendMode::SourceOver) {
    p.Apply(toPixels);
    ctx.Fill(p, paint, {raster::FillRule::NonZero, mode});
  }
  std::vector<uint8_t> coverage(Path p) {
    p.Apply(toPixels);
    return ctx.Coverage(p);
  }
  Point px(Point p) const { return toPixels.Apply(p); }
};

// A rough line: each segment subdivided with random sideways displacement, halving each level.
std::vector<Point> rough(const std::vector<Point>& pts, double amount, int levels, rng& r) {
  std::vector<Point> cur = pts;
  for (int l = 0; l < levels; l++) {
    std::vector<Point> next;
    for (size_t i = 0; i + 1 < cur.size(); i++) {
      const Point a = cur[i], b = cur[i + 1];
      next.push_back(a);
      const double len = std::hypot(b.X - a.X, b.Y - a.Y);
      const double d = r.range(-amount, amount) * std::min(1.0, len / 20);
      next.push_back({(a.X + b.X) / 2 + d * 0.3, (a.Y + b.Y) / 2 + d});
    }
    next.push_back(cur.back());
    cur = std::move(next);
    amount *= 0.55;
  }
  return cur;
}

// The height of a ridge line (sorted by x) at x.
double ridgeAt(const std::vector<Point>& ridge, double x) {
  if (x <= ridge.front().X) return ridge.front().Y;
  for (size_t i = 1; i < ridge.size(); i++) {
    if (x <= ridge[i].X) {
      const Point a = ridge[i - 1], b = ridge[i];
      return b.X == a.X ? b.Y : a.Y + (b.Y - a.Y) * (x - a.X) / (b.X - a.X);
    }
  }
  return ridge.back().Y;
}

Path underRidge(const std::vector<Point>& ridge, double bottom) {
  std::vector<Point> pts = ridge;
  pts.push_back({ridge.back().X, bottom});
  pts.push_back({ridge.front().X, bottom});
  return polygon(pts, plate::tol);
}

// A tapered stroke from a to b, w wide at a and pointed at b: the gouge of a carving tool.
void gouge(Path& p, Point a, Point b, double w) {
  const double dx = b.X - a.X, dy = b.Y - a.Y, len = std::hypot(dx, dy);
  if (len <= 0) return;
  const double nx = -dy / len * w / 2, ny = dx / len * w / 2;
  p.MoveTo(a.X + nx, a.Y + ny);
  p.LineTo(b.X, b.Y);
  p.LineTo(a.X - nx, a.Y - ny);
  p.Close();
}

// Carved strokes hanging from a ridge line into the body of a range, clipped to it.
void carve(plate& pl, const std::vector<Point>& ridge, double x0, double x1, const std::vector<uint8_t>& mask,
           Color dark, Color light, double lightSide, rng& r) {
  Path dk(plate::tol), lt(plate::tol);
  for (double x = x0; x < x1; x += r.range(2.6, 3.6)) {
    const double top = ridgeAt(ridge, x);
    const double slope = (ridgeAt(ridge, x + 2) - ridgeAt(ridge, x - 2)) / 4;
    // Strokes lean down the slope, like rock faces catching the light from the centre.
    const double lean = std::clamp(-slope * 6, -7.0, 7.0);
    const bool lit = (slope < 0) == (lightSide > 0);
    const double len = r.range(10, 34) * (lit ? 0.8 : 1.3);
    const Point a{x + r.range(-0.6, 0.6), top + r.range(2.5, 6)};
    const Point b{a.X + lean, a.Y + len};
    gouge(lit ? lt : dk, a, b, r.range(0.9, 1.6));
  }
  // Horizontal bands of short cuts lower down give the body its grain.
  for (double y = 200; y < 330; y += r.range(5.5, 8)) {
    for (double x = x0 + r.range(0, 8); x < x1; x += r.range(9, 18)) {
      if (ridgeAt(ridge, x) + 30 > y) continue;
      const double len = r.range(5, 13);
      gouge(dk, {x, y + r.range(-1, 1)}, {x + len, y + r.range(-1.2, 1.2)}, r.range(0.8, 1.4));
    }
  }
  blendCoverage(pl.img, pl.coverage(dk), mask, dark);
  blendCoverage(pl.img, pl.coverage(lt), mask, light);
}

// A torn paper strip centred on (cx, cy), turned by angle (radians).
void paperStrip(plate& pl, double cx, double cy, double w, double h, double angle, rng& r) {
  auto edge = [&](double jitter, double grow) {
    std::vector<Point> pts;
    const double hw = w / 2 + grow, hh = h / 2 + grow;
    const std::array<Point, 5> corners{{{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}, {-hw, -hh}}};
    double walk = 0;
    for (int s = 0; s < 4; s++) {
      const Point a = corners[size_t(s)], b = corners[size_t(s) + 1];
      const double len = std::hypot(b.X - a.X, b.Y - a.Y);
      const double nx = (b.Y - a.Y) / len, ny = -(b.X - a.X) / len;  // outward
      // Short ends are torn more roughly than the long edges.
      const double j = (s % 2 == 1) ? jitter * 1.8 : jitter;
      const int steps = std::max(2, int(len / 1.3));
      for (int i = 0; i < steps; i++) {
        const double t = double(i) / steps;
        walk = std::clamp(walk * 0.6 + r.range(-j, j), -j * 1.4, j * 1.4);
        const double bite = r.next() < 0.03 ? -r.range(0.5, 1.6) * j : 0;
        pts.push_back({a.X + (b.X - a.X) * t + nx * (walk + bite), a.Y + (b.Y - a.Y) * t + ny * (walk + bite)});
      }
    }
    Path p = polygon(pts, plate::tol);
    p.Apply(Transform::Rotate(angle).Then(Transform::Translate(cx, cy)));
    return p;
  };
  Path shadow = edge(0.7, 0.6);
  shadow.Apply(Transform::Translate(0.9, 1.8));
  pl.fill(shadow, rgba(26, 10, 5, 90));
  Path soft = edge(0.7, 1.4);
  soft.Apply(Transform::Translate(0.9, 2.4));
  pl.fill(soft, rgba(26, 10, 5, 40));
  pl.fill(edge(0.8, 0.9), rgba(255, 252, 244));  // the torn fibres show whiter than the face
  const Point c = pl.px({cx, cy});
  pl.fill(edge(0.55, 0), raster::RadialGradient{c, w * 1.6, {{0, rgba(255, 242, 220)}, {1, rgba(238, 218, 186)}}});
  // Faint fibres in the paper.
  Path fib(plate::tol);
  for (int i = 0; i < int(w * h / 40); i++) {
    const double x = r.range(-w / 2 + 2, w / 2 - 6), y = r.range(-h / 2 + 2, h / 2 - 2);
    gouge(fib, {x, y}, {x + r.range(2, 6), y + r.range(-0.5, 0.5)}, 0.35);
  }
  fib.Apply(Transform::Rotate(angle).Then(Transform::Translate(cx, cy)));
  pl.fill(fib, rgba(170, 130, 90, 40));
}

Image paintPlate() {
  plate pl;
  rng r(7);
  const Point sun{392, 128};

  // Surround, then the orange panel; its rounded corners are applied by a mask at the end.
  pl.fill(polygon({{-1, -1}, {785, -1}, {785, 321}, {-1, 321}}),
          raster::LinearGradient{pl.px({0, 0}), pl.px({0, 320}), {{0, rgba(244, 132, 46)}, {1, rgba(222, 92, 30)}}});

  // Rays from the rising sun, alternating with the sky.
  {
    Path rays(plate::tol);
    const int n = 36;
    for (int k = 0; k < n; k += 2) {
      const double a0 = -pi + 2 * pi * k / n, a1 = a0 + 2 * pi / n * 0.92;
      rays.MoveTo(sun.X, sun.Y);
      rays.LineTo(sun.X + 1200 * std::cos(a0), sun.Y + 1200 * std::sin(a0));
      rays.LineTo(sun.X + 1200 * std::cos(a1), sun.Y + 1200 * std::sin(a1));
      rays.Close();
    }
    pl.fill(rays, raster::RadialGradient{pl.px(sun), 1100, {{0, rgba(255, 186, 92, 230)}, {1, rgba(250, 150, 62, 150)}}});
  }
  // Glow and disc with carved rings.
  pl.fill([&] { Path p(plate::tol); p.Circle(sun.X, sun.Y, 120); return p; }(),
          raster::RadialGradient{pl.px(sun), 300, {{0.2, rgba(255, 214, 130, 170)}, {1, rgba(255, 200, 110, 0)}}});
  pl.fill([&] { Path p(plate::tol); p.Circle(sun.X, sun.Y, 58); return p; }(), rgba(250, 196, 108));
  pl.fill([&] { Path p(plate::tol); p.Circle(sun.X, sun.Y, 54); return p; }(),
          raster::RadialGradient{pl.px(sun), 140, {{0, rgba(255, 240, 196)}, {1, rgba(255, 216, 140)}}});
  {
    Path rings(plate::tol);
    for (double rr = 48; rr > 8; rr -= 6.5) {
      rings.Circle(sun.X, sun.Y, rr);
      rings.Circle(sun.X, sun.Y, rr - 1.1);
    }
    pl.ctx.Fill(rings.Transformed(pl.toPixels), rgba(240, 176, 92, 200), {raster::FillRule::EvenOdd});
  }

  // The far range: lighter and lower, open at the centre where the sun comes up.
  std::vector<Point> far = rough({{-2, 128}, {40, 104}, {78, 118}, {122, 88}, {168, 110}, {205, 94},
                                  {250, 116}, {290, 102}, {336, 124}, {372, 132}, {392, 138},
                                  {414, 131}, {450, 122}, {492, 100}, {536, 114}, {582, 90},
                                  {626, 112}, {668, 96}, {712, 118}, {752, 100}, {786, 122}},
                                 9, 4, r);
  {
    Path body = underRidge(far, 330);
    pl.fill(body, raster::LinearGradient{pl.px({0, 90}), pl.px({0, 240}),
                                         {{0, rgba(204, 84, 34)}, {1, rgba(168, 60, 24)}}});
    const auto mask = pl.coverage(body);
    Path lines(plate::tol);
    for (double y = 96; y < 240; y += r.range(3.2, 4.6)) {
      for (double x = r.range(-10, 0); x < 790; x += r.range(14, 40)) {
        const double len = r.range(8, 30);
        if (ridgeAt(far, x) + 3 > y) continue;
        gouge(lines, {x, y}, {x + len, y + r.range(-0.8, 0.8)}, r.range(0.6, 1.1));
      }
    }
    blendCoverage(pl.img, pl.coverage(lines), mask, rgba(150, 50, 20, 200));
    // A lit edge along the ridge.
    Path edgeLine(plate::tol);
    for (size_t i = 0; i + 1 < far.size(); i++) {
      const Point a = far[i], b = far[i + 1];
      if ((b.Y < a.Y) != (a.X < sun.X)) continue;  // only slopes facing the sun
      edgeLine.MoveTo(a.X, a.Y);
      edgeLine.LineTo(b.X, b.Y);
      edgeLine.LineTo(b.X, b.Y + 1.6);
      edgeLine.LineTo(a.X, a.Y + 1.6);
      edgeLine.Close();
    }
    blendCoverage(pl.img, pl.coverage(edgeLine), mask, rgba(255, 170, 90, 220));
  }

  // The crevasse: a deep cleft between the near ranges.
  pl.fill(polygon(rough({{352, 150}, {378, 136}, {392, 134}, {406, 136}, {432, 150}, {406, 240}, {400, 330},
                         {384, 330}, {376, 240}},
                        3, 3, r),
                  plate::tol),
          raster::LinearGradient{pl.px({0, 134}), pl.px({0, 300}),
                                 {{0, rgba(120, 40, 14)}, {0.5, rgba(52, 18, 8)}, {1, rgba(26, 10, 5)}}});

  // The near ranges, dark and carved, each leaning toward the cleft.
  std::vector<Point> left = rough({{-2, 172}, {26, 156}, {62, 164}, {104, 134}, {146, 150}, {186, 126},
                                   {226, 140}, {262, 122}, {300, 146}, {334, 136}, {362, 146},
                                   {378, 160}, {384, 190}, {390, 330}},
                                  7, 4, r);
  std::vector<Point> right = rough({{396, 330}, {402, 196}, {410, 158}, {428, 140}, {462, 150}, {500, 124},
                                    {540, 144}, {578, 120}, {620, 138}, {660, 126}, {700, 150},
                                    {742, 136}, {786, 160}},
                                   7, 4, r);
  auto range = [&](std::vector<Point> ridge, bool isLeft) {
    std::vector<Point> pts = ridge;
    if (isLeft) {
      pts.push_back({-2, 330});
    } else {
      pts.push_back({786, 330});
    }
    Path body = polygon(pts, plate::tol);
    pl.fill(body, raster::LinearGradient{pl.px({0, 120}), pl.px({0, 320}),
                                         {{0, rgba(132, 44, 16)}, {1, rgba(92, 30, 12)}}});
    const auto mask = pl.coverage(body);
    std::vector<Point> top = ridge;
    if (!isLeft) top.erase(top.begin());  // drop the foot of the cleft
    else top.pop_back();
    std::sort(top.begin(), top.end(), [](Point a, Point b) { return a.X < b.X; });
    carve(pl, top, isLeft ? -2 : 398, isLeft ? 386 : 786, mask, rgba(58, 18, 8, 230), rgba(214, 104, 48, 220),
          isLeft ? 1 : -1, r);
  };
  range(left, true);
  range(right, false);

  // The paper strips for the printed lettering.
  paperStrip(pl, 390, 130, 131, 27, -0.012, r);
  struct knobPlace {
    double x;
    bool big;
  };
  const std::array<knobPlace, 4> places{{{117, true}, {306, false}, {475, false}, {665, true}}};
  for (const knobPlace& k : places) {
    paperStrip(pl, k.x, 250, k.big ? 178 : 122, 27, r.range(-0.02, 0.02), r);
    paperStrip(pl, k.x + r.range(-1.5, 1.5), 282, k.big ? 118 : 104, 25, r.range(-0.025, 0.025), r);
  }

  // A thin printed border inside the panel edge.
  {
    Path frame(plate::tol);
    frame.Append(raster::RoundedRect(10, 10, 764, 300, 10, plate::tol));
    frame.Append(raster::RoundedRect(11.6, 11.6, 760.8, 296.8, 8.4, plate::tol));
    pl.ctx.Fill(frame.Transformed(pl.toPixels), rgba(255, 236, 200, 150), {raster::FillRule::EvenOdd});
  }

  // Rounded corners: outside the panel the plate shows the dark ink of the print.
  {
    Path panel = raster::RoundedRect(0, 0, layoutW, layoutH, 16, plate::tol);
    const auto inside = pl.coverage(panel);
    for (int y = 0; y < plateH; y++) {
      for (int x = 0; x < plateW; x++) {
        const unsigned c = inside[size_t(y) * plateW + size_t(x)];
        if (c == 255) continue;
        raster::BlendPixel(pl.img.At(x, y), rgba(26, 10, 5, int(255 - c)));
      }
    }
  }
  return std::move(pl.img);
}

// ---------------------------------------------------------------------------------------------
// The knobs: a height field per knob, shaded per pixel; the silhouette comes from the rasterizer
// so its edge is anti-aliased by exact area.

struct vec3 {
  double x, y, z;
};
vec3 normalize(vec3 v) {
  const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x / l, v.y / l, v.z / l};
}
double dot(vec3 a, vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

const vec3 light = normalize({-0.55, -0.7, 0.9});   // from the upper left
const vec3 halfway = normalize({-0.55, -0.7, 1.9});  // between the light and the viewer

struct material {
  vec3 albedo;       // 0..1
  double ambient;
  double diffuse;
  double specular;
  double shininess;
  double occlusion;  // brightness left at the very base
};

// Paints a knob of outline radius outline(φ) (in units of the picture's half size) with height
// field height(u, v) and a colour modulation tint(u, v, albedo).
Image paintKnob(int w, int h, const std::function<double(double)>& outline,
                const std::function<double(double, double)>& height, material m, double relief,
                const std::function<vec3(double, double, vec3, double)>& tint) {
  Image img = raster::NewImage(w, h);
  const Transform toPixels = Transform::Scale(w / 2.0, h / 2.0).Then(Transform::Translate(w / 2.0, h / 2.0));
  Path sil(0.0005);
  const int n = 4096;
  for (int i = 0; i < n; i++) {
    const double a = 2 * pi * i / n;
    const double rr = outline(a);
    if (i == 0) sil.MoveTo(rr * std::cos(a), rr * std::sin(a));
    else sil.LineTo(rr * std::cos(a), rr * std::sin(a));
  }
  sil.Close();
  sil.Apply(toPixels);
  raster::Context ctx(img);
  const auto cover = ctx.Coverage(sil);
  const double du = 2.0 / w, dv = 2.0 / h, e = 0.0015;
  const int ss = 3;
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      const unsigned c = cover[size_t(y) * size_t(w) + size_t(x)];
      if (c == 0) continue;
      vec3 sum{0, 0, 0};
      for (int sy = 0; sy < ss; sy++) {
        for (int sx = 0; sx < ss; sx++) {
          const double u = (x + (sx + 0.5) / ss) * du - 1, v = (y + (sy + 0.5) / ss) * dv - 1;
          const double h0 = height(u, v);
          const double gx = (height(u + e, v) - height(u - e, v)) / (2 * e);
          const double gy = (height(u, v + e) - height(u, v - e)) / (2 * e);
          const vec3 nrm = normalize({-gx * relief, -gy * relief, 1});
          const double diff = std::max(0.0, dot(nrm, light));
          const double gloss = std::pow(std::max(0.0, dot(nrm, halfway)), m.shininess);
          const vec3 alb = tint(u, v, m.albedo, h0);
          // Darker toward the base: the light reaches the lower flanks less.
          const double occl = m.occlusion + (1 - m.occlusion) * smooth(-0.2, 0.6, h0);
          sum.x += alb.x * (m.ambient + m.diffuse * diff) * occl + m.specular * gloss;
          sum.y += alb.y * (m.ambient + m.diffuse * diff) * occl + m.specular * gloss;
          sum.z += alb.z * (m.ambient + m.diffuse * diff) * occl + m.specular * gloss;
        }
      }
      const double k = 255.0 / (ss * ss);
      uint8_t* p = img.At(x, y);
      p[0] = byte(sum.x * k);
      p[1] = byte(sum.y * k);
      p[2] = byte(sum.z * k);
      p[3] = uint8_t(c);
    }
  }
  return img;
}

// The skin draws a knob picture into a square 2r + 4 wide for a knob of radius r, so the knob
// itself reaches r / (r + 2) of the picture's half size.
constexpr double knurledRadius = 40.0 / 42.0;
constexpr double ivoryRadius = 72.0 / 74.0;

Image paintKnurled() {
  const double R = knurledRadius;
  const int teeth = 72;
  const double depth = 0.022;
  auto tooth = [&](double a) {  // 0 at a tooth's crest, 1 in its groove, as a triangle wave
    const double p = a * teeth / (2 * pi);
    return std::abs(2 * (p - std::floor(p)) - 1);
  };
  auto outline = [&](double a) { return R - depth * (1 - tooth(a)); };
  const double topR = 0.70 * R, bevelR = 0.80 * R;
  auto height = [&](double u, double v) {
    const double rho = std::hypot(u, v), a = std::atan2(v, u);
    if (rho < topR) {
      // Fine concentric grooves turned into the top.
      return 1.0 + 0.0009 * std::sin(rho * 2 * pi * 140) + 0.02 * (1 - rho / topR);
    }
    if (rho < bevelR) {
      const double t = (rho - topR) / (bevelR - topR);
      return 1.0 - 0.18 * t * t;
    }
    // The knurled skirt: ridges across the rim, falling away to the outline.
    const double t = clamp01((rho - bevelR) / (R - bevelR));
    return 0.80 - 0.35 * t - 0.05 * tooth(a) - 0.2 * t * t * t;
  };
  auto tint = [&](double u, double v, vec3 alb, double) {
    const double rho = std::hypot(u, v), a = std::atan2(v, u);
    if (rho < topR) {
      // Spun metal: two bright wedges along the light's diagonal.
      const double sheen = std::pow(std::abs(std::cos(a - std::atan2(-0.7, -0.55))), 18) * 0.9 +
                           0.25 * std::pow(std::abs(std::sin(a + 0.6)), 30);
      return vec3{alb.x * (1 + 1.6 * sheen), alb.y * (1 + 1.5 * sheen), alb.z * (1 + 1.4 * sheen)};
    }
    return alb;
  };
  return paintKnob(497, 515, outline, height, {{0.30, 0.19, 0.13}, 0.35, 0.95, 0.55, 60, 0.55}, 9.0, tint);
}

Image paintIvory() {
  const double R = ivoryRadius;
  const int lobes = 14;
  auto flute = [&](double a) {  // 1 in the middle of a flute, 0 on a lobe
    const double s = std::abs(std::sin(a * lobes / 2));
    return std::pow(s, 6);
  };
  auto outline = [&](double a) { return R * (1 - 0.07 * flute(a)); };
  const double topR = 0.66 * R;
  auto height = [&](double u, double v) {
    const double rho = std::hypot(u, v), a = std::atan2(v, u);
    if (rho < topR - 0.03) return 1.0 - 0.01 * (rho / topR) * (rho / topR);
    // A rounded lip from the flat top onto the skirt.
    if (rho < topR + 0.03) {
      const double t = (rho - (topR - 0.03)) / 0.06;
      return 0.99 - 0.09 * t * t;
    }
    const double edge = outline(a);
    const double t = clamp01((rho - (topR + 0.03)) / std::max(1e-6, edge - (topR + 0.03)));
    return 0.90 - 0.45 * t - 0.45 * t * t * t * t;
  };
  auto tint = [&](double u, double v, vec3 alb, double) {
    const double rho = std::hypot(u, v);
    // The flat top is a shade warmer and a little darker in its middle, as a molded face is.
    const double warm = rho < topR ? 0.97 + 0.03 * (rho / topR) : 1.0;
    return vec3{alb.x * warm, alb.y * warm, alb.z * warm * 0.98};
  };
  return paintKnob(772, 792, outline, height, {{0.96, 0.89, 0.76}, 0.62, 0.48, 0.30, 36, 0.8}, 4.0, tint);
}

// ---------------------------------------------------------------------------------------------
// The wordmark: the product name set in the display face, slanted and widened, with a carved
// offset shadow.

struct outlineSink {
  Path* path;
  double scale;
};

Point fontPoint(const FT_Vector* v, const outlineSink* s) { return {v->x * s->scale, -v->y * s->scale}; }

Path glyphPath(FT_Face face, char ch, double scale, double penX) {
  Path p(0.02);
  if (FT_Load_Char(face, FT_ULong(ch), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return p;
  FT_Outline_Funcs funcs{};
  funcs.move_to = [](const FT_Vector* to, void* u) {
    auto* s = static_cast<outlineSink*>(u);
    const Point q = fontPoint(to, s);
    s->path->MoveTo(q.X, q.Y);
    return 0;
  };
  funcs.line_to = [](const FT_Vector* to, void* u) {
    auto* s = static_cast<outlineSink*>(u);
    const Point q = fontPoint(to, s);
    s->path->LineTo(q.X, q.Y);
    return 0;
  };
  funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* u) {
    auto* s = static_cast<outlineSink*>(u);
    const Point a = fontPoint(c, s), b = fontPoint(to, s);
    s->path->QuadTo(a.X, a.Y, b.X, b.Y);
    return 0;
  };
  funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
    auto* s = static_cast<outlineSink*>(u);
    const Point a = fontPoint(c1, s), b = fontPoint(c2, s), e = fontPoint(to, s);
    s->path->CubicTo(a.X, a.Y, b.X, b.Y, e.X, e.Y);
    return 0;
  };
  outlineSink sink{&p, scale};
  FT_Outline_Decompose(&face->glyph->outline, &funcs, &sink);
  p.Apply(Transform::Translate(penX, 0));
  return p;
}

bool paintWordmark(Image& out) {
  FT_Library lib;
  if (FT_Init_FreeType(&lib) != 0) return false;
  FT_Face face;
  const auto& font = nuvrel::fontstore::Anton;
  if (FT_New_Memory_Face(lib, font.data(), FT_Long(font.size()), 0, &face) != 0) return false;
  const std::string word = "TARNWICK";
  const int w = 1560, h = 188;
  const double units = face->units_per_EM;

  // Lay the word out in font units, then fit its ink into the picture.
  Path text(0.5);
  double pen = 0;
  std::vector<double> starts;
  for (char ch : word) {
    starts.push_back(pen);
    FT_Load_Char(face, FT_ULong(ch), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING);
    pen += double(face->glyph->advance.x);
  }
  const double margin = 8, shadow = 7, slant = 0.22;
  const double tracking = units * 0.1;
  for (size_t i = 0; i < word.size(); i++) text.Append(glyphPath(face, word[i], 1, starts[i] + tracking * double(i)));
  const auto [lo, hi] = text.Bounds();
  const double inkH = h - 2 * margin - shadow;
  const double sy = inkH / (hi.Y - lo.Y);
  const double slantW = slant * inkH;
  // Widened a little beyond the face's own proportion, but kept condensed; centred in the box.
  const double sx = std::min(sy * 1.25, (w - 2 * margin - shadow - slantW) / (hi.X - lo.X));
  const double left = (w - shadow - slantW - sx * (hi.X - lo.X)) / 2;
  // Tops lean right: x grows with the height above the baseline.
  const Transform fit = Transform::Translate(-lo.X, -hi.Y)
                            .Then(Transform::Scale(sx, sy))
                            .Then(Transform::Shear(-slant, 0))
                            .Then(Transform::Translate(left + slantW, h - margin - shadow));
  text.Apply(fit);

  out = raster::NewImage(w, h);
  raster::Context ctx(out);
  ctx.Fill(text.Transformed(Transform::Translate(shadow, shadow)), rgba(120, 38, 14, 235));
  ctx.Fill(text, rgba(44, 16, 6));
  // A thin light cut through the upper part of each letter, like a worn woodblock.
  Path cut(0.02);
  cut.Rect(0, margin + inkH * 0.18, w, inkH * 0.035);
  std::vector<uint8_t> letters = ctx.Coverage(text);
  std::vector<uint8_t> band = ctx.Coverage(cut);
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      const size_t i = size_t(y) * w + size_t(x);
      const unsigned c = unsigned(letters[i]) * band[i] / 255;
      if (c) raster::BlendPixel(out.At(x, y), rgba(150, 62, 26, int(c)));
    }
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output directory>\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  Image wordmark;
  if (!paintWordmark(wordmark)) {
    std::fprintf(stderr, "tarnwick_artgen: the display font does not load\n");
    return 1;
  }
  const bool ok = writePNG(dir + "/mountain.png", paintPlate(), false) &&
                  writePNG(dir + "/knurled.png", paintKnurled(), true) &&
                  writePNG(dir + "/ivory.png", paintIvory(), true) && writePNG(dir + "/wordmark.png", wordmark, true);
  if (!ok) {
    std::fprintf(stderr, "tarnwick_artgen: cannot write the pictures into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
