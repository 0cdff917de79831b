#pragma once
// The data area of a line plot, painted with the module's rasterizer and no text: a field with
// grid lines at the axes' ticks, dashed vertical markers, the lines clipped to the field, and a
// frame. Titles, tick labels and legends are for whoever has fonts, around these parts.
//
// Sizes are logical units; a placement puts the area in a picture and multiplies them into
// pixels. Line widths and dashes scale with it, so a small picture gets thin lines.
#include <vector>

#include "ui/raster/image.h"
#include "ui/raster/raster.h"

namespace tarnwick::chart {

inline constexpr nuvrel::raster::Color paperColour{251, 246, 236, 255};  // what the plots sit on
inline constexpr nuvrel::raster::Color fieldColour{255, 253, 248, 255};
inline constexpr nuvrel::raster::Color gridColour{228, 218, 202, 255};
inline constexpr nuvrel::raster::Color frameColour{150, 135, 115, 255};

struct axis {
  double from = 0, to = 1;
  bool logarithmic = false;
  std::vector<double> ticks;  // a grid line each
};

struct line {
  nuvrel::raster::Color color;
  double width = 2;  // of the stroke
  bool dashed = false;
  std::vector<nuvrel::raster::Point> points;  // in data units; a non-finite point breaks the line
};

// A vertical dashed line across the field at x.
struct marker {
  double x = 0;
  nuvrel::raster::Color color;
};

struct plot {
  double width = 400, height = 300;  // of the data area
  axis x, y;
  std::vector<line> lines;  // painted in order, so the last one is on top
  std::vector<marker> markers;
};

// Where a plot's data area sits: its top-left corner in logical units, and pixels per unit.
struct placement {
  double left = 0, top = 0;
  double scale = 1;
};

// Data units to picture pixels.
struct mapping {
  const plot& p;
  placement at;

  double X(double v) const;
  double Y(double v) const;
};

// The parts in the order they are painted; paintPlot paints all three. Whatever goes over the
// markers but under the lines (a marker's label) goes between the first two.
void paintField(nuvrel::raster::Image& img, const plot& p, const placement& at);
void paintLines(nuvrel::raster::Image& img, const plot& p, const placement& at);
void paintFrame(nuvrel::raster::Image& img, const plot& p, const placement& at);
void paintPlot(nuvrel::raster::Image& img, const plot& p, const placement& at);

// A polyline in picture pixels, width in logical units, anywhere in the picture (a legend's
// sample of a line).
void stroke(nuvrel::raster::Image& img, const std::vector<nuvrel::raster::Point>& points, double width, bool dashed,
            nuvrel::raster::Color color, double scale);

// A rectangle in picture pixels.
void fillRect(nuvrel::raster::Image& img, double x, double y, double w, double h, nuvrel::raster::Color c);

}  // namespace tarnwick::chart
