#include "tools/render/chart.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>

#include "ui/fontstore/face.h"
#include "ui/fontstore/fontstore.h"

namespace nuvrel::render::chart {

namespace {

using raster::Color;
using raster::Point;

constexpr Color paper{251, 246, 236, 255};
constexpr Color field{255, 253, 248, 255};
constexpr Color grid{228, 218, 202, 255};
constexpr Color frame{150, 135, 115, 255};
constexpr Color ink{26, 10, 5, 255};
constexpr Color muted{105, 90, 75, 255};

// Logical layout.
constexpr double margin = 24;
constexpr double titleBaseline = 34;
constexpr double plotTitleBaseline = 66;
constexpr double legendBaseline = 88;
constexpr double dataTop = 104;
constexpr double leftAxis = 50;  // tick labels and the axis title left of the data area
constexpr double bottomAxis = 48;
constexpr double plotGap = 40;
constexpr double noteLine = 17;

// Text in one of the two interface faces at a logical size, faces made once per size.
class Writer {
 public:
  Writer(raster::Image& img, double scale) : img_(img), scale_(scale) {}

  enum Align { left, centre, right };

  // x and the baseline in logical units.
  void Text(const std::string& s, double x, double baseline, double size, bool bold, Color color, Align align) {
    const fontstore::Face& f = face(size, bold);
    int64_t pen = std::llround(x * scale_ * 64);
    const int64_t advance = f.Advance(s);
    if (align == centre) pen -= advance / 2;
    if (align == right) pen -= advance;
    pen = (pen + 32) & ~int64_t(63);
    f.Draw(img_, s, pen, int(std::lround(baseline * scale_)), color);
  }

  double Width(const std::string& s, double size, bool bold) {
    return double(face(size, bold).Advance(s)) / 64 / scale_;
  }

 private:
  const fontstore::Face& face(double size, bool bold) {
    auto& slot = faces_[{size, bold}];
    if (!slot) {
      slot = std::make_unique<fontstore::Face>(bold ? fontstore::LiberationSansBold : fontstore::LiberationSansRegular,
                                               size * scale_);
    }
    return *slot;
  }

  raster::Image& img_;
  double scale_;
  std::map<std::pair<double, bool>, std::unique_ptr<fontstore::Face>> faces_;
};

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

struct Mapping {
  const Plot& plot;
  double left, top, scale;  // the data area's corner in logical units

  double X(double v) const {
    const Axis& a = plot.x;
    const double t = a.logarithmic ? std::log(v / a.from) / std::log(a.to / a.from) : (v - a.from) / (a.to - a.from);
    return (left + t * plot.width) * scale;
  }
  double Y(double v) const {
    const Axis& a = plot.y;
    const double t = a.logarithmic ? std::log(v / a.from) / std::log(a.to / a.from) : (v - a.from) / (a.to - a.from);
    return (top + (1 - t) * plot.height) * scale;
  }
};

void fillRect(raster::Image& img, double x, double y, double w, double h, Color c) {
  raster::Path p;
  p.Rect(x, y, w, h);
  raster::Fill(img, p, c);
}

// A context that draws only inside the data area, with paths given in frame pixels.
struct Clip {
  raster::Context ctx;
  int x0, y0;
};

Clip clipTo(raster::Image& img, double x, double y, double w, double h) {
  const int x0 = std::clamp(int(std::floor(x)), 0, img.Width), y0 = std::clamp(int(std::floor(y)), 0, img.Height);
  const int x1 = std::clamp(int(std::ceil(x + w)), x0, img.Width), y1 = std::clamp(int(std::ceil(y + h)), y0, img.Height);
  return {raster::Context(img.At(x0, y0), x1 - x0, y1 - y0, img.Stride), x0, y0};
}

void drawLine(Clip& clip, std::vector<Point> line, double width, bool dashed, Color color, double scale) {
  for (Point& p : line) p = {p.X - clip.x0, p.Y - clip.y0};
  raster::Path path(0.05);
  if (dashed) {
    for (const auto& piece : dashes(line, 6 * scale, 4 * scale)) addStroke(path, piece, width * scale / 2);
  } else {
    addStroke(path, line, width * scale / 2);
  }
  clip.ctx.Fill(path, color);
}

void drawPlot(raster::Image& img, Writer& w, const Plot& plot, double left, double scale) {
  const Mapping m{plot, left, dataTop, scale};
  const double px = left * scale, py = dataTop * scale, pw = plot.width * scale, ph = plot.height * scale;

  w.Text(plot.title, left, plotTitleBaseline, 15, true, ink, Writer::left);
  // Legend: a short stroke and the label per listed series.
  double lx = left;
  for (const Series& s : plot.series) {
    if (s.label.empty()) continue;
    Clip all = clipTo(img, 0, 0, img.Width, img.Height);
    const double y = (legendBaseline - 4.5) * scale;
    drawLine(all, {{lx * scale, y}, {(lx + 22) * scale, y}}, std::max(s.width, 2.0), s.dashed, s.color, scale);
    w.Text(s.label, lx + 28, legendBaseline, 12.5, false, ink, Writer::left);
    lx += 28 + w.Width(s.label, 12.5, false) + 16;
  }

  fillRect(img, px, py, pw, ph, field);
  Clip inside = clipTo(img, px, py, pw, ph);
  for (double t : plot.x.ticks) drawLine(inside, {{m.X(t), py}, {m.X(t), py + ph}}, 1, false, grid, scale);
  for (double t : plot.y.ticks) drawLine(inside, {{px, m.Y(t)}, {px + pw, m.Y(t)}}, 1, false, grid, scale);

  for (const Marker& mk : plot.markers) {
    drawLine(inside, {{m.X(mk.x), py}, {m.X(mk.x), py + ph}}, 1.5, true, mk.color, scale);
    const double x = m.X(mk.x) / scale;
    const double tw = w.Width(mk.label, 12, true);
    // The label sits right of the line, or left of it where the plot ends.
    const bool flip = x + 6 + tw > left + plot.width - 4;
    const double tx = flip ? x - 6 - tw : x + 6;
    fillRect(img, (tx - 3) * scale, (dataTop + 6) * scale, (tw + 6) * scale, 17 * scale, field);
    w.Text(mk.label, tx, dataTop + 19, 12, true, mk.color, Writer::left);
  }

  for (const Series& s : plot.series) {
    std::vector<Point> line;
    auto flush = [&] {
      if (line.size() > 1) drawLine(inside, line, s.width, s.dashed, s.color, scale);
      line.clear();
    };
    for (const Point& p : s.points) {
      if (!std::isfinite(p.X) || !std::isfinite(p.Y)) {
        flush();
        continue;
      }
      line.push_back({m.X(p.X), m.Y(p.Y)});
    }
    flush();
  }

  // The frame, then the ticks' labels and the axis titles outside it.
  raster::Path border;
  border.Rect(px, py, pw, ph);
  border.Rect(px + scale, py + scale, pw - 2 * scale, ph - 2 * scale);
  raster::Fill(img, border, frame, {raster::FillRule::EvenOdd});
  for (double t : plot.x.ticks) {
    w.Text(plot.x.tickText(t), m.X(t) / scale, dataTop + plot.height + 17, 12, false, muted, Writer::centre);
  }
  for (double t : plot.y.ticks) {
    w.Text(plot.y.tickText(t), left - 7, m.Y(t) / scale + 4.5, 12, false, muted, Writer::right);
  }
  w.Text(plot.x.title, left + plot.width / 2, dataTop + plot.height + 38, 12.5, true, ink, Writer::centre);
  w.Text(plot.y.title, left - 7, dataTop - 12, 12.5, true, ink, Writer::right);
}

}  // namespace

raster::Image Draw(const Chart& chart, double scale) {
  double width = margin, height = 0;
  for (const Plot& p : chart.plots) {
    width += leftAxis + p.width + plotGap;
    height = std::max(height, p.height);
  }
  width += margin - plotGap;
  const double plotsBottom = dataTop + height + bottomAxis;
  height = plotsBottom + noteLine * double(chart.notes.size()) + margin / 2;

  raster::Image img = raster::NewImage(int(std::ceil(width * scale)), int(std::ceil(height * scale)));
  fillRect(img, 0, 0, img.Width, img.Height, paper);
  Writer w(img, scale);
  w.Text(chart.title, margin, titleBaseline, 19, true, ink, Writer::left);
  double left = margin;
  for (const Plot& p : chart.plots) {
    drawPlot(img, w, p, left + leftAxis, scale);
    left += leftAxis + p.width + plotGap;
  }
  for (size_t i = 0; i < chart.notes.size(); i++) {
    w.Text(chart.notes[i], margin, plotsBottom + 12 + noteLine * double(i), 12, false, muted, Writer::left);
  }
  return img;
}

}  // namespace nuvrel::render::chart
