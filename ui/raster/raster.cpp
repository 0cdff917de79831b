#include "ui/raster/raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace nuvrel::raster {

namespace {

constexpr double pi = std::numbers::pi;

// Rounded x / 255 for x in 0..255*255*255.
inline uint32_t div255(uint32_t x) { return (x + 127) / 255; }

inline bool finite(Point p) { return std::isfinite(p.X) && std::isfinite(p.Y); }

}  // namespace

// ---- Transform -------------------------------------------------------------------------

Transform Transform::Rotate(double radians) {
  double c = std::cos(radians), s = std::sin(radians);
  return {c, -s, 0, s, c, 0};
}

Transform Transform::Then(const Transform& n) const {
  return {n.A * A + n.B * D, n.A * B + n.B * E, n.A * C + n.B * F + n.C,
          n.D * A + n.E * D, n.D * B + n.E * E, n.D * C + n.E * F + n.F};
}

Transform Transform::Inverted() const {
  double det = A * E - B * D;
  if (det == 0 || !std::isfinite(det)) return {};
  Transform r;
  r.A = E / det;
  r.B = -B / det;
  r.D = -D / det;
  r.E = A / det;
  r.C = -(r.A * C + r.B * F);
  r.F = -(r.D * C + r.E * F);
  return r;
}

// ---- Path ------------------------------------------------------------------------------

void Path::MoveTo(double x, double y) {
  // A lone MoveTo holds no area: let the next MoveTo take its place.
  if (!contours_.empty() && contours_.back().Points.size() == 1 && !contours_.back().Closed) {
    contours_.back().Points[0] = {x, y};
    return;
  }
  contours_.push_back(Contour{{Point{x, y}}, false});
}

void Path::LineTo(double x, double y) {
  if (contours_.empty() || contours_.back().Closed) {
    // After Close, drawing goes on from where the closed subpath began.
    if (!contours_.empty()) {
      Point start = contours_.back().Points.front();
      contours_.push_back(Contour{{start}, false});
    } else {
      MoveTo(x, y);
      return;
    }
  }
  Point p{x, y};
  if (current() == p) return;
  contours_.back().Points.push_back(p);
}

void Path::Close() {
  if (!contours_.empty()) contours_.back().Closed = true;
}

void Path::QuadTo(double cx, double cy, double x, double y) {
  if (contours_.empty()) MoveTo(cx, cy);
  Point p0 = current();
  // Uniform steps whose chord error, bounded by |p0 - 2c + p1| / (4 n^2), stays in tolerance.
  double ddx = p0.X - 2 * cx + x, ddy = p0.Y - 2 * cy + y;
  double dd = std::hypot(ddx, ddy);
  int n = std::clamp(int(std::ceil(std::sqrt(dd / (4 * tolerance_)))), 1, 1000);
  for (int i = 1; i <= n; i++) {
    double t = double(i) / n, u = 1 - t;
    LineTo(u * u * p0.X + 2 * u * t * cx + t * t * x, u * u * p0.Y + 2 * u * t * cy + t * t * y);
  }
}

void Path::CubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) {
  if (contours_.empty()) MoveTo(c1x, c1y);
  Point p0 = current();
  // Chord error of n uniform steps is at most 3/4 * max second difference / n^2.
  double d1 = std::hypot(p0.X - 2 * c1x + c2x, p0.Y - 2 * c1y + c2y);
  double d2 = std::hypot(c1x - 2 * c2x + x, c1y - 2 * c2y + y);
  double dd = std::max(d1, d2);
  int n = std::clamp(int(std::ceil(std::sqrt(0.75 * dd / tolerance_))), 1, 1000);
  for (int i = 1; i <= n; i++) {
    double t = double(i) / n, u = 1 - t;
    double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
    LineTo(b0 * p0.X + b1 * c1x + b2 * c2x + b3 * x, b0 * p0.Y + b1 * c1y + b2 * c2y + b3 * y);
  }
}

void Path::ArcTo(double cx, double cy, double rx, double ry, double a0, double a1) {
  rx = std::abs(rx);
  ry = std::abs(ry);
  auto at = [&](double a) { return Point{cx + rx * std::cos(a), cy + ry * std::sin(a)}; };
  Point start = at(a0);
  if (contours_.empty() || contours_.back().Closed)
    MoveTo(start.X, start.Y);
  else
    LineTo(start.X, start.Y);
  double r = std::max(rx, ry);
  double sweep = a1 - a0;
  if (r <= 0 || sweep == 0 || !std::isfinite(sweep)) return;
  // A chord of angle s stands r * (1 - cos(s / 2)) off the arc.
  double step = tolerance_ < r ? 2 * std::acos(1 - tolerance_ / r) : pi / 2;
  int n = std::clamp(int(std::ceil(std::abs(sweep) / step)), 1, 100000);
  for (int i = 1; i <= n; i++) {
    Point p = i == n ? at(a1) : at(a0 + sweep * double(i) / n);
    LineTo(p.X, p.Y);
  }
}

void Path::Rect(double x, double y, double w, double h) {
  MoveTo(x, y);
  LineTo(x + w, y);
  LineTo(x + w, y + h);
  LineTo(x, y + h);
  Close();
}

void Path::Ellipse(double cx, double cy, double rx, double ry) {
  MoveTo(cx + std::abs(rx), cy);
  ArcTo(cx, cy, rx, ry, 0, 2 * pi);
  Close();
}

void Path::Append(const Path& other) {
  for (const Contour& c : other.contours_) contours_.push_back(c);
}

void Path::Apply(const Transform& t) {
  for (Contour& c : contours_)
    for (Point& p : c.Points) p = t.Apply(p);
}

Path Path::Transformed(const Transform& t) const {
  Path p = *this;
  p.Apply(t);
  return p;
}

std::pair<Point, Point> Path::Bounds() const {
  bool any = false;
  Point lo, hi;
  for (const Contour& c : contours_)
    for (Point p : c.Points) {
      if (!any) {
        lo = hi = p;
        any = true;
      }
      lo.X = std::min(lo.X, p.X);
      lo.Y = std::min(lo.Y, p.Y);
      hi.X = std::max(hi.X, p.X);
      hi.Y = std::max(hi.Y, p.Y);
    }
  return {lo, hi};
}

Path RoundedRect(double x, double y, double w, double h, double radius, double tolerance) {
  return RoundedRect(x, y, w, h, radius, radius, radius, radius, tolerance);
}

Path RoundedRect(double x, double y, double w, double h, double rtl, double rtr, double rbr,
                 double rbl, double tolerance) {
  Path p(tolerance);
  if (!(w > 0) || !(h > 0)) return p;
  rtl = std::max(rtl, 0.0);
  rtr = std::max(rtr, 0.0);
  rbr = std::max(rbr, 0.0);
  rbl = std::max(rbl, 0.0);
  double f = 1;
  auto limit = [&](double side, double sum) {
    if (sum > side) f = std::min(f, side / sum);
  };
  limit(w, rtl + rtr);
  limit(w, rbl + rbr);
  limit(h, rtl + rbl);
  limit(h, rtr + rbr);
  rtl *= f;
  rtr *= f;
  rbr *= f;
  rbl *= f;
  p.MoveTo(x + rtl, y);
  p.ArcTo(x + w - rtr, y + rtr, rtr, rtr, -pi / 2, 0);
  p.ArcTo(x + w - rbr, y + h - rbr, rbr, rbr, 0, pi / 2);
  p.ArcTo(x + rbl, y + h - rbl, rbl, rbl, pi / 2, pi);
  p.ArcTo(x + rtl, y + rtl, rtl, rtl, pi, 3 * pi / 2);
  p.Close();
  return p;
}

// ---- Blending --------------------------------------------------------------------------

void BlendPixel(uint8_t* d, Color s, BlendMode mode) {
  uint32_t w = s.A;
  if (w == 0) return;
  uint32_t da = d[3];
  uint32_t src[3] = {s.R, s.G, s.B};
  if (mode != BlendMode::SourceOver && da != 0) {
    for (int i = 0; i < 3; i++) {
      uint32_t sd = div255(src[i] * d[i]);
      uint32_t b = mode == BlendMode::Multiply ? sd : src[i] + d[i] - sd;
      src[i] = div255((255 - da) * src[i] + da * b);
    }
  }
  if (da == 255) {
    for (int i = 0; i < 3; i++) d[i] = uint8_t(div255(src[i] * w + d[i] * (255 - w)));
    return;
  }
  if (w == 255 || da == 0) {
    for (int i = 0; i < 3; i++) d[i] = uint8_t(src[i]);
    d[3] = uint8_t(w);
    return;
  }
  // Both in units of 1/(255*255).
  uint32_t sa = w * 255, dw = da * (255 - w);
  uint32_t outA = sa + dw;
  for (int i = 0; i < 3; i++) d[i] = uint8_t((src[i] * sa + d[i] * dw + outA / 2) / outA);
  d[3] = uint8_t(div255(outA));
}

// ---- Rasterizer ------------------------------------------------------------------------

Context::Context(uint8_t* pix, int width, int height, int stride)
    : pix_(pix), width_(std::max(width, 0)), height_(std::max(height, 0)), stride_(stride) {
  if (!pix_) width_ = height_ = 0;
}

template <class SpanFn>
void Context::rasterize(const Path& path, FillRule rule, SpanFn&& span) {
  if (width_ <= 0 || height_ <= 0) return;
  const double W = width_, H = height_;
  edges_.clear();

  // Edges left of the image act as if on its left border and edges right of it as if on its
  // right border: winding inside the image is unchanged, and nothing outside is accumulated.
  auto addPiece = [&](Point p, Point q, float dir) {
    if (p.Y == q.Y) return;
    p.X = std::clamp(p.X, 0.0, W);
    q.X = std::clamp(q.X, 0.0, W);
    if (p.Y > q.Y) std::swap(p, q);
    if (q.Y <= 0 || p.Y >= H) return;
    edges_.push_back(Edge{p.X, p.Y, q.X, q.Y, (q.X - p.X) / (q.Y - p.Y), dir});
  };
  auto addEdge = [&](Point p, Point q) {
    if (p.Y == q.Y) return;
    float dir = q.Y > p.Y ? 1.0f : -1.0f;
    // Split where the edge crosses x = 0 and x = W so that clamping keeps the true shape.
    double ts[4] = {0, 0, 0, 1};
    int nt = 1;
    double dx = q.X - p.X;
    if (dx != 0) {
      for (double bx : {0.0, W}) {
        double t = (bx - p.X) / dx;
        if (t > 0 && t < 1) ts[nt++] = t;
      }
    }
    ts[nt++] = 1;
    std::sort(ts + 1, ts + nt - 1);
    Point prev = p;
    for (int i = 1; i < nt; i++) {
      Point next = i == nt - 1 ? q : Point{p.X + dx * ts[i], p.Y + (q.Y - p.Y) * ts[i]};
      addPiece(prev, next, dir);
      prev = next;
    }
  };
  // Points that are not finite are dropped, so a contour stays closed around the others.
  for (const Contour& c : path.Contours()) {
    const Point* first = nullptr;
    const Point* prev = nullptr;
    for (const Point& p : c.Points) {
      if (!finite(p)) continue;
      if (prev)
        addEdge(*prev, p);
      else
        first = &p;
      prev = &p;
    }
    if (prev && prev != first) addEdge(*prev, *first);
  }
  if (edges_.empty()) return;
  std::sort(edges_.begin(), edges_.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });

  acc_.assign(size_t(width_) + 2, 0.0f);
  active_.clear();
  int yStart = std::max(0, int(std::floor(edges_.front().y0)));
  double yMax = 0;
  for (const Edge& e : edges_) yMax = std::max(yMax, e.y1);
  int yEnd = std::min(height_, int(std::ceil(yMax)));
  size_t next = 0;
  float* a = acc_.data();

  for (int y = yStart; y < yEnd; y++) {
    double top = y, bottom = y + 1.0;
    while (next < edges_.size() && edges_[next].y0 < bottom) active_.push_back(next++);
    int minX = width_ + 2, maxX = -1;
    cells_.clear();
    size_t keep = 0;
    for (size_t k = 0; k < active_.size(); k++) {
      const Edge& e = edges_[active_[k]];
      if (e.y1 <= top) continue;
      active_[keep++] = active_[k];
      double ya = std::max(top, e.y0), yb = std::min(bottom, e.y1);
      if (yb <= ya) continue;
      double xa = std::clamp(e.x0 + (ya - e.y0) * e.dxdy, 0.0, W);
      double xb = std::clamp(e.x0 + (yb - e.y0) * e.dxdy, 0.0, W);
      // Area accumulation: the cells a segment passes get the part of its height d that lies
      // right of the segment within them, the next cell the rest, so a running sum along
      // the row is the signed covered area of each pixel.
      float d = float(yb - ya) * e.dir;
      double x0 = std::min(xa, xb), x1 = std::max(xa, xb);
      double x0floor = std::floor(x0), x1ceil = std::ceil(x1);
      int x0i = int(x0floor), x1i = int(x1ceil);
      minX = std::min(minX, x0i);
      if (x1i <= x0i + 1) {
        float xmf = float(0.5 * (xa + xb) - x0floor);
        a[x0i] += d - d * xmf;
        a[x0i + 1] += d * xmf;
        maxX = std::max(maxX, x0i + 1);
        cells_.push_back({x0i, x0i + 1});
      } else {
        float s = float(1.0 / (x1 - x0));
        float x0f = float(x0 - x0floor);
        float a0 = 0.5f * s * (1 - x0f) * (1 - x0f);
        float x1f = float(x1 - x1ceil + 1);
        float am = 0.5f * s * x1f * x1f;
        a[x0i] += d * a0;
        if (x1i == x0i + 2) {
          a[x0i + 1] += d * (1 - a0 - am);
        } else {
          float a1 = s * (1.5f - x0f);
          a[x0i + 1] += d * (a1 - a0);
          for (int xi = x0i + 2; xi < x1i - 1; xi++) a[xi] += d * s;
          float a2 = a1 + float(x1i - x0i - 3) * s;
          a[x1i - 1] += d * (1 - a2 - am);
        }
        a[x1i] += d * am;
        maxX = std::max(maxX, x1i);
        cells_.push_back({x0i, x1i});
      }
    }
    active_.resize(keep);
    if (maxX < 0) continue;

    // Only cells that segments touched change the running sum; between them the coverage
    // is constant, so interiors become single spans.
    std::sort(cells_.begin(), cells_.end());
    float sum = 0;
    int runStart = minX, runEnd = minX;
    uint8_t runCov = 0;
    auto emit = [&](int x0, int x1, uint8_t cov) {
      if (cov == runCov && x0 == runEnd) {
        runEnd = x1;
        return;
      }
      if (runCov) span(y, runStart, runEnd, runCov);
      runStart = x0, runEnd = x1, runCov = cov;
    };
    auto coverage = [rule](float v) {
      v = std::abs(v);
      if (rule == FillRule::EvenOdd) {
        v = std::fmod(v, 2.0f);
        if (v > 1) v = 2 - v;
      } else if (v > 1) {
        v = 1;
      }
      return uint8_t(int(v * 255 + 0.5f));
    };
    int last = std::min(maxX, width_ - 1);
    int cur = minX;
    for (size_t k = 0; k < cells_.size() && cur <= last; k++) {
      int rs = std::max(cells_[k].first, cur);
      int re = cells_[k].second;
      while (k + 1 < cells_.size() && cells_[k + 1].first <= re + 1) re = std::max(re, cells_[++k].second);
      re = std::min(re, last);
      if (rs > re) continue;
      if (rs > cur) emit(cur, rs, coverage(sum));
      for (int x = rs; x <= re; x++) {
        sum += a[x];
        a[x] = 0;
        emit(x, x + 1, coverage(sum));
      }
      cur = re + 1;
    }
    // Edges clamped to the right border leave the rest of the row at the running sum.
    if (cur <= last) emit(cur, last + 1, coverage(sum));
    if (runCov) span(y, runStart, runEnd, runCov);
    for (int x = last + 1; x <= maxX + 1 && x < int(acc_.size()); x++) a[x] = 0;
  }
}

std::vector<uint8_t> Context::Coverage(const Path& path, FillRule rule) {
  std::vector<uint8_t> out(size_t(width_) * size_t(height_), 0);
  rasterize(path, rule, [&](int y, int x0, int x1, uint8_t cov) {
    std::memset(out.data() + size_t(y) * size_t(width_) + size_t(x0), cov, size_t(x1 - x0));
  });
  return out;
}

namespace {

// 256 colours sampled at offsets i / 255.
void buildRamp(std::vector<ColorStop> stops, std::vector<Color>& ramp) {
  ramp.assign(256, Color{0, 0, 0, 0});
  if (stops.empty()) return;
  std::stable_sort(stops.begin(), stops.end(),
                   [](const ColorStop& a, const ColorStop& b) { return a.Offset < b.Offset; });
  size_t k = 0;
  for (int i = 0; i < 256; i++) {
    double t = i / 255.0;
    while (k < stops.size() && stops[k].Offset <= t) k++;
    if (k == 0) {
      ramp[i] = stops.front().Stop;
    } else if (k == stops.size()) {
      ramp[i] = stops.back().Stop;
    } else {
      const ColorStop& lo = stops[k - 1];
      const ColorStop& hi = stops[k];
      double f = (t - lo.Offset) / (hi.Offset - lo.Offset);
      auto mix = [f](uint8_t a, uint8_t b) { return uint8_t(std::lround(a + (b - a) * f)); };
      ramp[i] = Color{mix(lo.Stop.R, hi.Stop.R), mix(lo.Stop.G, hi.Stop.G),
                      mix(lo.Stop.B, hi.Stop.B), mix(lo.Stop.A, hi.Stop.A)};
    }
  }
}

inline int rampIndex(double t) {
  if (!(t > 0)) return 0;  // also NaN
  if (t >= 1) return 255;
  return int(t * 255 + 0.5);
}

}  // namespace

void Context::Fill(const Path& path, const Paint& paint, const FillStyle& style) {
  if (width_ <= 0 || height_ <= 0) return;
  if (const Color* c = std::get_if<Color>(&paint)) {
    Color col = *c;
    if (col.A == 0) return;
    uint32_t opaque;
    uint8_t px[4] = {col.R, col.G, col.B, 255};
    std::memcpy(&opaque, px, 4);
    bool over = style.Mode == BlendMode::SourceOver;
    rasterize(path, style.Rule, [&](int y, int x0, int x1, uint8_t cov) {
      uint8_t* row = pix_ + ptrdiff_t(y) * stride_;
      uint8_t w = uint8_t(div255(uint32_t(cov) * col.A));
      if (over && w == 255) {
        for (int x = x0; x < x1; x++) std::memcpy(row + 4 * x, &opaque, 4);
        return;
      }
      Color s{col.R, col.G, col.B, w};
      if (!over) {
        for (int x = x0; x < x1; x++) BlendPixel(row + 4 * x, s, style.Mode);
        return;
      }
      // Opaque destinations (the usual case) take the plain mix without division.
      const uint32_t sr = uint32_t(col.R) * w, sg = uint32_t(col.G) * w, sb = uint32_t(col.B) * w;
      const uint32_t rest = 255u - w;
      for (int x = x0; x < x1; x++) {
        uint8_t* d = row + 4 * x;
        if (d[3] != 255) {
          BlendPixel(d, s);
          continue;
        }
        d[0] = uint8_t(div255(sr + d[0] * rest));
        d[1] = uint8_t(div255(sg + d[1] * rest));
        d[2] = uint8_t(div255(sb + d[2] * rest));
      }
    });
    return;
  }

  bool linear = std::holds_alternative<LinearGradient>(paint);
  Point from, axis;
  double scale = 0;  // offset per unit of projection (linear) or distance (radial)
  if (linear) {
    const auto& g = std::get<LinearGradient>(paint);
    buildRamp(g.Stops, ramp_);
    from = g.From;
    axis = {g.To.X - g.From.X, g.To.Y - g.From.Y};
    double len2 = axis.X * axis.X + axis.Y * axis.Y;
    scale = len2 > 0 ? 1 / len2 : 0;
  } else {
    const auto& g = std::get<RadialGradient>(paint);
    buildRamp(g.Stops, ramp_);
    from = g.Center;
    scale = g.Radius > 0 ? 1 / g.Radius : 0;
  }
  rasterize(path, style.Rule, [&](int y, int x0, int x1, uint8_t cov) {
    uint8_t* row = pix_ + ptrdiff_t(y) * stride_;
    double py = y + 0.5 - from.Y;
    for (int x = x0; x < x1; x++) {
      double px = x + 0.5 - from.X;
      double t;
      if (scale == 0)
        t = 1;  // a degenerate gradient shows its last colour
      else if (linear)
        t = (px * axis.X + py * axis.Y) * scale;
      else
        t = std::sqrt(px * px + py * py) * scale;
      Color s = ramp_[rampIndex(t)];
      s.A = uint8_t(div255(uint32_t(cov) * s.A));
      BlendPixel(row + 4 * x, s, style.Mode);
    }
  });
}

void Fill(Image& img, const Path& path, const Paint& paint, const FillStyle& style) {
  Context ctx(img);
  ctx.Fill(path, paint, style);
}

}  // namespace nuvrel::raster
