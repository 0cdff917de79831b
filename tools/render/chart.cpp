#include "tools/render/chart.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "ui/fontstore/face.h"
#include "ui/fontstore/fontstore.h"

namespace nuvrel::render::chart {

namespace {

namespace painter = tarnwick::chart;
using raster::Color;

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

void drawPlot(raster::Image& img, Writer& w, const Plot& plot, double left, double scale) {
  const painter::plot& area = plot.area;
  const painter::placement at{left, dataTop, scale};
  const painter::mapping m{area, at};

  w.Text(plot.title, left, plotTitleBaseline, 15, true, ink, Writer::left);
  // Legend: a short stroke and the label per listed line.
  double lx = left;
  for (size_t i = 0; i < area.lines.size() && i < plot.legend.size(); i++) {
    const painter::line& s = area.lines[i];
    const std::string& label = plot.legend[i];
    if (label.empty()) continue;
    const double y = (legendBaseline - 4.5) * scale;
    painter::stroke(img, {{lx * scale, y}, {(lx + 22) * scale, y}}, std::max(s.width, 2.0), s.dashed, s.color, scale);
    w.Text(label, lx + 28, legendBaseline, 12.5, false, ink, Writer::left);
    lx += 28 + w.Width(label, 12.5, false) + 16;
  }

  painter::paintField(img, area, at);
  for (size_t i = 0; i < area.markers.size() && i < plot.markerLabels.size(); i++) {
    const painter::marker& mk = area.markers[i];
    const std::string& label = plot.markerLabels[i];
    const double x = m.X(mk.x) / scale;
    const double tw = w.Width(label, 12, true);
    // The label sits right of the line, or left of it where the plot ends.
    const bool flip = x + 6 + tw > left + area.width - 4;
    const double tx = flip ? x - 6 - tw : x + 6;
    painter::fillRect(img, (tx - 3) * scale, (dataTop + 6) * scale, (tw + 6) * scale, 17 * scale,
                      painter::fieldColour);
    w.Text(label, tx, dataTop + 19, 12, true, mk.color, Writer::left);
  }
  painter::paintLines(img, area, at);
  painter::paintFrame(img, area, at);

  // The ticks' labels and the axis titles outside the frame.
  for (double t : area.x.ticks) {
    w.Text(plot.x.tickText(t), m.X(t) / scale, dataTop + area.height + 17, 12, false, muted, Writer::centre);
  }
  for (double t : area.y.ticks) {
    w.Text(plot.y.tickText(t), left - 7, m.Y(t) / scale + 4.5, 12, false, muted, Writer::right);
  }
  w.Text(plot.x.title, left + area.width / 2, dataTop + area.height + 38, 12.5, true, ink, Writer::centre);
  w.Text(plot.y.title, left - 7, dataTop - 12, 12.5, true, ink, Writer::right);
}

}  // namespace

raster::Image Draw(const Chart& chart, double scale) {
  double width = margin, height = 0;
  for (const Plot& p : chart.plots) {
    width += leftAxis + p.area.width + plotGap;
    height = std::max(height, p.area.height);
  }
  width += margin - plotGap;
  const double plotsBottom = dataTop + height + bottomAxis;
  height = plotsBottom + noteLine * double(chart.notes.size()) + margin / 2;

  raster::Image img = raster::NewImage(int(std::ceil(width * scale)), int(std::ceil(height * scale)));
  painter::fillRect(img, 0, 0, img.Width, img.Height, painter::paperColour);
  Writer w(img, scale);
  w.Text(chart.title, margin, titleBaseline, 19, true, ink, Writer::left);
  double left = margin;
  for (const Plot& p : chart.plots) {
    drawPlot(img, w, p, left + leftAxis, scale);
    left += leftAxis + p.area.width + plotGap;
  }
  for (size_t i = 0; i < chart.notes.size(); i++) {
    w.Text(chart.notes[i], margin, plotsBottom + 12 + noteLine * double(i), 12, false, muted, Writer::left);
  }
  return img;
}

}  // namespace nuvrel::render::chart
