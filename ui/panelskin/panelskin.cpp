#include "ui/panelskin/panelskin.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

namespace nuvrel::panelskin {

namespace {

// Straight-alpha source-over of one colour with weight w (0..1), rounded per channel, the
// same rule the rasterizer blends by, so sprites, lettering and fills agree.
inline void overPixel(uint8_t* d, double r, double g, double b, double w) {
  if (w <= 0) return;
  if (w >= 1) {
    d[0] = uint8_t(r + 0.5), d[1] = uint8_t(g + 0.5), d[2] = uint8_t(b + 0.5), d[3] = 255;
    return;
  }
  double da = d[3] / 255.0;
  double keep = da * (1 - w);
  double outA = w + keep;
  auto ch = [&](double s, uint8_t old) {
    double v = (s * w + old * keep) / outA + 0.5;
    return uint8_t(v > 255 ? 255 : (v < 0 ? 0 : v));
  };
  d[0] = ch(r, d[0]), d[1] = ch(g, d[1]), d[2] = ch(b, d[2]);
  double a = outA * 255 + 0.5;
  d[3] = uint8_t(a > 255 ? 255 : a);
}

}  // namespace

Rect Rect::Intersect(const Rect& o) const {
  Rect r{std::max(X0, o.X0), std::max(Y0, o.Y0), std::min(X1, o.X1), std::min(Y1, o.Y1)};
  if (r.Empty()) return {};
  return r;
}

Font ParseFont(std::span<const uint8_t> data, double capitals) {
  // Building one face proves the file parses; a broken one panics inside.
  fontstore::Face probe(data, 16);
  return Font{data, capitals};
}

errors::Result<Image> DecodePicture(std::span<const uint8_t> data) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, data.data(), data.size())) {
    std::string msg = png.message;
    png_image_free(&png);
    return errors::Fail(errors::New("panelskin: picture: " + msg));
  }
  png.format = PNG_FORMAT_RGBA;
  if (png.width == 0 || png.height == 0 || png.width > 1 << 15 || png.height > 1 << 15) {
    png_image_free(&png);
    return errors::Fail(errors::New("panelskin: picture: unsupported size"));
  }
  Image img = raster::NewImage(int(png.width), int(png.height));
  if (!png_image_finish_read(&png, nullptr, img.Pix.data(), img.Stride, nullptr)) {
    std::string msg = png.message;
    png_image_free(&png);
    return errors::Fail(errors::New("panelskin: picture: " + msg));
  }
  return img;
}

const Image& Picture(std::span<const uint8_t> data) {
  static std::mutex mu;
  static std::map<std::pair<const uint8_t*, size_t>, std::unique_ptr<const Image>> decoded;
  std::lock_guard lock(mu);
  auto key = std::make_pair(data.data(), data.size());
  auto it = decoded.find(key);
  if (it != decoded.end()) return *it->second;
  auto img = DecodePicture(data);
  if (!img) errors::Panic(img.error());
  auto& slot = decoded[key];
  slot = std::make_unique<const Image>(std::move(*img));
  return *slot;
}

double Smooth(double from, double to, double v) {
  double t = (v - from) / (to - from);
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  return t * t * (3 - 2 * t);
}

double RoundedBox(double x, double y, double halfWidth, double halfHeight, double radius) {
  double dx = std::abs(x) - halfWidth + radius;
  double dy = std::abs(y) - halfHeight + radius;
  return std::hypot(std::max(dx, 0.0), std::max(dy, 0.0)) + std::min(std::max(dx, dy), 0.0) -
         radius;
}

void TransformBilinear(Target dst, const Affine& m, const Image& src, Rect area) {
  area = area.Intersect(Rect{0, 0, src.Width, src.Height});
  if (area.Empty()) return;
  double det = m.A * m.E - m.B * m.D;
  if (det == 0 || !std::isfinite(det)) return;
  // Inverse map: destination (x, y) back to source (a, b).
  double ia = m.E / det, ib = -m.B / det, id = -m.D / det, ie = m.A / det;
  double ic = -(ia * m.C + ib * m.F), iff = -(id * m.C + ie * m.F);

  double xs[4], ys[4];
  const double ca[4] = {double(area.X0), double(area.X1), double(area.X0), double(area.X1)};
  const double cb[4] = {double(area.Y0), double(area.Y0), double(area.Y1), double(area.Y1)};
  for (int k = 0; k < 4; k++) {
    xs[k] = m.A * ca[k] + m.B * cb[k] + m.C;
    ys[k] = m.D * ca[k] + m.E * cb[k] + m.F;
  }
  double minX = *std::min_element(xs, xs + 4), maxX = *std::max_element(xs, xs + 4);
  double minY = *std::min_element(ys, ys + 4), maxY = *std::max_element(ys, ys + 4);
  if (!(std::isfinite(minX) && std::isfinite(maxX) && std::isfinite(minY) && std::isfinite(maxY)))
    return;
  Rect box{int(std::floor(std::max(minX, -1e9))), int(std::floor(std::max(minY, -1e9))),
           int(std::ceil(std::min(maxX, 1e9))), int(std::ceil(std::min(maxY, 1e9)))};
  box = box.Intersect(dst.Bounds());

  for (int y = box.Y0; y < box.Y1; y++) {
    double dy = y + 0.5;
    for (int x = box.X0; x < box.X1; x++) {
      double dx = x + 0.5;
      double sx = ia * dx + ib * dy + ic;
      double sy = id * dx + ie * dy + iff;
      if (!(sx >= area.X0 && sx < area.X1 && sy >= area.Y0 && sy < area.Y1)) continue;
      sx -= 0.5;
      sy -= 0.5;
      double fx0 = std::floor(sx), fy0 = std::floor(sy);
      double wx = sx - fx0, wy = sy - fy0;
      int x0 = std::clamp(int(fx0), area.X0, area.X1 - 1);
      int x1 = std::clamp(int(fx0) + 1, area.X0, area.X1 - 1);
      int y0 = std::clamp(int(fy0), area.Y0, area.Y1 - 1);
      int y1 = std::clamp(int(fy0) + 1, area.Y0, area.Y1 - 1);
      const uint8_t* p00 = src.At(x0, y0);
      const uint8_t* p10 = src.At(x1, y0);
      const uint8_t* p01 = src.At(x0, y1);
      const uint8_t* p11 = src.At(x1, y1);
      // Interpolated premultiplied, so transparent neighbours add no colour.
      const uint8_t* px[4] = {p00, p10, p01, p11};
      const double w4[4] = {(1 - wx) * (1 - wy), wx * (1 - wy), (1 - wx) * wy, wx * wy};
      double s[4] = {0, 0, 0, 0};
      for (int k = 0; k < 4; k++) {
        double a = px[k][3] * w4[k];
        s[0] += px[k][0] * a, s[1] += px[k][1] * a, s[2] += px[k][2] * a, s[3] += a;
      }
      if (s[3] <= 0) continue;
      overPixel(dst.At(x, y), s[0] / s[3], s[1] / s[3], s[2] / s[3], s[3] / 255);
    }
  }
}

Rect InkBounds(const Image& img, Rect area) {
  area = area.Intersect(Rect{0, 0, img.Width, img.Height});
  Rect ink{area.X1, area.Y1, area.X0, area.Y0};
  for (int y = area.Y0; y < area.Y1; y++) {
    const uint8_t* row = img.Row(y);
    for (int x = area.X0; x < area.X1; x++) {
      if (row[4 * x + 3] == 0) continue;
      ink.X0 = std::min(ink.X0, x);
      ink.X1 = std::max(ink.X1, x + 1);
      ink.Y0 = std::min(ink.Y0, y);
      ink.Y1 = std::max(ink.Y1, y + 1);
    }
  }
  if (ink.Empty()) return {};
  return ink;
}

void Copy(Target dst, const Image& src, int x, int y) {
  Rect r = Rect{x, y, x + src.Width, y + src.Height}.Intersect(dst.Bounds());
  if (r.Empty()) return;
  for (int j = r.Y0; j < r.Y1; j++)
    std::copy_n(src.At(r.X0 - x, j - y), 4 * size_t(r.Dx()), dst.At(r.X0, j));
}

void Over(Target dst, const Image& src, int x, int y) {
  Rect r = Rect{x, y, x + src.Width, y + src.Height}.Intersect(dst.Bounds());
  if (r.Empty()) return;
  for (int j = r.Y0; j < r.Y1; j++) {
    const uint8_t* s = src.At(r.X0 - x, j - y);
    uint8_t* d = dst.At(r.X0, j);
    for (int i = 0; i < r.Dx(); i++, s += 4, d += 4) {
      if (s[3] == 255) {
        std::copy_n(s, 4, d);
      } else if (s[3] != 0) {
        overPixel(d, s[0], s[1], s[2], s[3] / 255.0);
      }
    }
  }
}

namespace {

double catmullRom(double t) {
  if (t < 1) return (1.5 * t - 2.5) * t * t + 1;
  return ((-0.5 * t + 2.5) * t - 4) * t + 2;
}

// The weights of the source columns (or rows) behind each destination column (or row).
struct distrib {
  struct contrib {
    int coord;
    double weight;
  };
  struct source {
    int begin, end;  // range in contribs
    double invTotal;
  };
  std::vector<source> sources;
  std::vector<contrib> contribs;
};

distrib newDistrib(int dw, int sw) {
  constexpr double support = 2;
  double scale = double(sw) / double(dw);
  double halfWidth = support, argScale = 1;
  // Shrinking widens the kernel so that every source pixel still counts.
  if (scale > 1) {
    halfWidth *= scale;
    argScale = 1 / scale;
  }
  distrib d;
  d.sources.resize(size_t(dw));
  for (int x = 0; x < dw; x++) {
    double center = (x + 0.5) * scale - 0.5;
    int i = std::max(0, int(std::floor(center - halfWidth)));
    int j = std::min(sw, int(std::ceil(center + halfWidth)));
    double total = 0;
    int begin = int(d.contribs.size());
    for (int c = i; c < j; c++) {
      double t = std::abs((center - c) * argScale);
      if (t >= support) continue;
      double w = catmullRom(t);
      if (w == 0) continue;
      total += w;
      d.contribs.push_back({c, w});
    }
    d.sources[size_t(x)] = {begin, int(d.contribs.size()), total != 0 ? 1 / total : 0};
  }
  return d;
}

uint8_t toByte(double v) {
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return uint8_t(v + 0.5);
}

}  // namespace

Image ResizeCatmullRom(const Image& src, int w, int h) {
  Image dst = raster::NewImage(w, h);
  if (dst.Empty() || src.Empty()) return dst;
  distrib hor = newDistrib(w, src.Width);
  distrib ver = newDistrib(h, src.Height);

  // Filtering runs on premultiplied values, so a transparent surround adds no colour.
  std::vector<float> tmp(size_t(w) * size_t(src.Height) * 4);
  std::vector<double> pm(size_t(src.Width) * 4);
  for (int y = 0; y < src.Height; y++) {
    const uint8_t* row = src.Row(y);
    for (int x = 0; x < src.Width; x++) {
      const uint8_t* p = row + 4 * x;
      double a = p[3] * (1 / 255.0);
      pm[4 * size_t(x) + 0] = p[0] * a;
      pm[4 * size_t(x) + 1] = p[1] * a;
      pm[4 * size_t(x) + 2] = p[2] * a;
      pm[4 * size_t(x) + 3] = p[3];
    }
    float* out = tmp.data() + size_t(y) * size_t(w) * 4;
    for (int x = 0; x < w; x++) {
      const auto& s = hor.sources[size_t(x)];
      double r = 0, g = 0, b = 0, a = 0;
      for (int k = s.begin; k < s.end; k++) {
        const auto& c = hor.contribs[size_t(k)];
        const double* p = &pm[4 * size_t(c.coord)];
        r += p[0] * c.weight;
        g += p[1] * c.weight;
        b += p[2] * c.weight;
        a += p[3] * c.weight;
      }
      out[4 * x + 0] = float(r * s.invTotal);
      out[4 * x + 1] = float(g * s.invTotal);
      out[4 * x + 2] = float(b * s.invTotal);
      out[4 * x + 3] = float(a * s.invTotal);
    }
  }
  std::vector<double> line(size_t(w) * 4);
  for (int y = 0; y < h; y++) {
    const auto& s = ver.sources[size_t(y)];
    std::fill(line.begin(), line.end(), 0.0);
    for (int k = s.begin; k < s.end; k++) {
      const auto& c = ver.contribs[size_t(k)];
      const float* in = tmp.data() + size_t(c.coord) * size_t(w) * 4;
      for (size_t i = 0; i < line.size(); i++) line[i] += double(in[i]) * c.weight;
    }
    uint8_t* out = dst.Row(y);
    for (int x = 0; x < w; x++) {
      const double* p = &line[4 * size_t(x)];
      // The kernel's lobes overshoot: alpha is clamped, and colour may not exceed alpha in
      // premultiplied form before it is made straight again.
      double a = std::clamp(p[3] * s.invTotal, 0.0, 255.0);
      uint8_t a8 = toByte(a);
      out[4 * x + 3] = a8;
      if (a8 == 0) {
        out[4 * x + 0] = out[4 * x + 1] = out[4 * x + 2] = 0;
        continue;
      }
      for (int c = 0; c < 3; c++) {
        double pc = std::clamp(p[c] * s.invTotal, 0.0, a);
        out[4 * x + c] = toByte(pc * 255 / a);
      }
    }
  }
  return dst;
}

Brush::Brush() = default;
Brush::~Brush() = default;
Brush::Brush(Brush&&) noexcept = default;
Brush& Brush::operator=(Brush&&) noexcept = default;

void Brush::Reset(double scale, Font font) {
  Scale = scale;
  font_ = font;
  faces_.clear();
  scaled_.clear();
  parts_.clear();
}

Rect Brush::Pixels(double x, double y, double w, double h) const {
  double ax = std::floor(x * Scale), ay = std::floor(y * Scale);
  double bx = std::ceil((x + w) * Scale), by = std::ceil((y + h) * Scale);
  if (ax > bx) std::swap(ax, bx);
  if (ay > by) std::swap(ay, by);
  auto clip = [](double v) { return int(std::clamp(v, -1e9, 1e9)); };
  return Rect{clip(ax), clip(ay), clip(bx), clip(by)};
}

const Image& Brush::Resized(const Image& src, int w, int h) {
  auto it = scaled_.find(&src);
  if (it != scaled_.end()) return it->second;
  return scaled_.emplace(&src, ResizeCatmullRom(src, w, h)).first->second;
}

void Brush::Sprite(Target img, const Image& src, double x, double y, double w, double h) {
  int pw = std::max(1, int(std::round(w * Scale)));
  int ph = std::max(1, int(std::round(h * Scale)));
  const Image& sized = Resized(src, pw, ph);
  Over(img, sized, int(std::round(x * Scale)), int(std::round(y * Scale)));
}

void Brush::Text(Target img, double x, double y, double size, Color ink, std::string_view text) {
  if (font_.font.empty()) return;
  auto it = faces_.find(size);
  if (it == faces_.end())
    it = faces_.emplace(size, std::make_unique<fontstore::Face>(font_.font, size * Scale)).first;
  const fontstore::Face& face = *it->second;
  int64_t advance = face.Advance(text);
  int64_t pen = int64_t(x * Scale * 64) - advance / 2;
  int baseline = int(std::round((y + font_.capitals * size * 0.5) * Scale));
  face.Draw(*img.Img, text, pen - int64_t(img.X) * 64, baseline - img.Y, ink);
}

void Brush::Part(Target img, const Image& plate, uint32_t id, const Shown& shown, double x,
                 double y, double w, double h, const std::function<void(Target)>& paint) {
  auto it = parts_.find(id);
  if (it == parts_.end()) {
    part p;
    p.place = Pixels(x, y, w, h).Intersect(Rect{0, 0, plate.Width, plate.Height});
    p.img = raster::NewImage(p.place.Dx(), p.place.Dy());
    it = parts_.emplace(id, std::move(p)).first;
  }
  part& p = it->second;
  if (p.img.Empty()) return;
  Target own(p.img, p.place.X0, p.place.Y0);
  if (!p.drawn || !(p.shown == shown)) {
    Copy(own, plate, 0, 0);
    if (paint) paint(own);
    p.shown = shown;
    p.drawn = true;
  }
  Copy(img, p.img, p.place.X0, p.place.Y0);
}

}  // namespace nuvrel::panelskin
