#include "plugins/tarnwick/chart/plot.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tarnwick::chart {

namespace raster = nuvrel::raster;
using raster::Color;
using raster::Point;

namespace {

// Adds a closed polygon wound the same way as every other, so that overlapping pieces of one
// stroke unite under the non-zero rule instead of cancelling.
void addPolygon(raster::Path& path, std::vector<Point> pts) {
  double area = 0;
  for (size_t i = 0; i < pts.size(); i++) {
    const Point& a = pts[i];
    const Point& b = pts[(i + 1) % pts.size()];
    area += a.X * b.Y - b.X * a.Y;
  }
  if (area > 0) std::reverse(pts.begin(), pts.end());
  path.MoveTo(pts[0].X, pts[0].Y);
  for (size_t i = 1; i < pts.size(); i++) path.LineTo(pts[i].X, pts[i].Y);
  path.Close();
}

void addDisc(raster::Path& path, Point c, double r) {
  std::vector<Point> pts;
  const int n = std::clamp(int(r * 4), 8, 32);
  for (int i = 0; i < n; i++) {
    const double t = 2 * std::numbers::pi * i / n;
    pts.push_back({c.X + r * std::cos(t), c.Y + r * std::sin(t)});
  }
  addPolygon(path, std::move(pts));
}

// A polyline of round-jointed segments, half a width each side (pixel units).
void addStroke(raster::Path& path, const std::vector<Point>& line, double half) {
  for (size_t i = 0; i + 1 < line.size(); i++) {
    const Point a = line[i], b = line[i + 1];
    const double dx = b.X - a.X, dy = b.Y - a.Y, len = std::hypot(dx, dy);
    if (len == 0) continue;
    const double nx = -dy / len * half, ny = dx / len * half;
    addPolygon(path, {{a.X + nx, a.Y + ny}, {b.X + nx, b.Y + ny}, {b.X - nx, b.Y - ny}, {a.X - nx, a.Y - ny}});
  }
  for (const Point& p : line) addDisc(path, p, half);
}

// The pieces of a polyline that are drawn when it is dashed (pixel units).
std::vector<std::vector<Point>> dashes(const std::vector<Point>& line, double on, double off) {
  std::vector<std::vector<Point>> out;
  double phase = 0;  // distance into the current on+off period
  std::vector<Point> current;
  for (size_t i = 0; i + 1 < line.size(); i++) {
    Point a = line[i];
    const Point b = line[i + 1];
    double left = std::hypot(b.X - a.X, b.Y - a.Y);
    while (left > 0) {
      const bool drawing = phase < on;
      const double room = drawing ? on - phase : on + off - phase;
      const double step = std::min(room, left);
      const double t = step / left;
      const Point next{a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t};
      if (drawing) {
        if (current.empty()) current.push_back(a);
        current.push_back(next);
      }
      phase += step;
      left -= step;
      a = next;
      if (phase >= on && !current.empty()) out.push_back(std::move(current)), current.clear();
      if (phase >= on + off) phase = 0;
    }
  }
  if (current.size() > 1) out.push_back(std::move(current));
  return out;
}

// A context that paints only inside a rectangle of the picture, with paths given in picture
// pixels.
struct clip {
  raster::Context ctx;
  int x0, y0;
};

clip clipTo(raster::Image& img, double x, double y, double w, double h) {
  const int x0 = std::clamp(int(std::floor(x)), 0, img.Width), y0 = std::clamp(int(std::floor(y)), 0, img.Height);
  const int x1 = std::clamp(int(std::ceil(x + w)), x0, img.Width), y1 = std::clamp(int(std::ceil(y + h)), y0, img.Height);
  return {raster::Context(img.At(x0, y0), x1 - x0, y1 - y0, img.Stride), x0, y0};
}

void drawLine(clip& c, std::vector<Point> line, double width, bool dashed, Color color, double scale) {
  for (Point& p : line) p = {p.X - c.x0, p.Y - c.y0};
  raster::Path path(0.05);
  if (dashed) {
    for (const auto& piece : dashes(line, 6 * scale, 4 * scale)) addStroke(path, piece, width * scale / 2);
  } else {
    addStroke(path, line, width * scale / 2);
  }
  c.ctx.Fill(path, color);
}

// The data area in picture pixels.
struct area {
  double x, y, w, h;
};

area areaOf(const plot& p, const placement& at) {
  return {at.left * at.scale, at.top * at.scale, p.width * at.scale, p.height * at.scale};
}

clip inside(raster::Image& img, const area& a) { return clipTo(img, a.x, a.y, a.w, a.h); }

double along(const axis& a, double v) {
  return a.logarithmic ? std::log(v / a.from) / std::log(a.to / a.from) : (v - a.from) / (a.to - a.from);
}

}  // namespace

double mapping::X(double v) const { return (at.left + along(p.x, v) * p.width) * at.scale; }
double mapping::Y(double v) const { return (at.top + (1 - along(p.y, v)) * p.height) * at.scale; }

void fillRect(raster::Image& img, double x, double y, double w, double h, Color c) {
  raster::Path p;
  p.Rect(x, y, w, h);
  raster::Fill(img, p, c);
}

void stroke(raster::Image& img, const std::vector<Point>& points, double width, bool dashed, Color color,
            double scale) {
  clip all = clipTo(img, 0, 0, img.Width, img.Height);
  drawLine(all, points, width, dashed, color, scale);
}

void paintField(raster::Image& img, const plot& p, const placement& at) {
  const mapping m{p, at};
  const area a = areaOf(p, at);
  fillRect(img, a.x, a.y, a.w, a.h, fieldColour);
  clip c = inside(img, a);
  for (double t : p.x.ticks) drawLine(c, {{m.X(t), a.y}, {m.X(t), a.y + a.h}}, 1, false, gridColour, at.scale);
  for (double t : p.y.ticks) drawLine(c, {{a.x, m.Y(t)}, {a.x + a.w, m.Y(t)}}, 1, false, gridColour, at.scale);
  for (const marker& mk : p.markers) {
    drawLine(c, {{m.X(mk.x), a.y}, {m.X(mk.x), a.y + a.h}}, 1.5, true, mk.color, at.scale);
  }
}

void paintLines(raster::Image& img, const plot& p, const placement& at) {
  const mapping m{p, at};
  clip c = inside(img, areaOf(p, at));
  for (const line& l : p.lines) {
    std::vector<Point> piece;
    auto flush = [&] {
      if (piece.size() > 1) drawLine(c, piece, l.width, l.dashed, l.color, at.scale);
      piece.clear();
    };
    for (const Point& q : l.points) {
      if (!std::isfinite(q.X) || !std::isfinite(q.Y)) {
        flush();
        continue;
      }
      piece.push_back({m.X(q.X), m.Y(q.Y)});
    }
    flush();
  }
}

void paintFrame(raster::Image& img, const plot& p, const placement& at) {
  const area a = areaOf(p, at);
  const double s = at.scale;
  raster::Path border;
  border.Rect(a.x, a.y, a.w, a.h);
  border.Rect(a.x + s, a.y + s, a.w - 2 * s, a.h - 2 * s);
  raster::Fill(img, border, frameColour, {raster::FillRule::EvenOdd});
}

void paintPlot(raster::Image& img, const plot& p, const placement& at) {
  paintField(img, p, at);
  paintLines(img, p, at);
  paintFrame(img, p, at);
}

}  // namespace tarnwick::chart
