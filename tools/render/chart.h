#pragma once
// Line charts drawn with the module's own rasterizer and user-interface fonts: plots side by
// side under a title, each with a grid, tick labels, axis titles, a legend and labelled vertical
// markers. Sizes are logical units, multiplied by the scale into pixels.
#include <functional>
#include <string>
#include <vector>

#include "ui/raster/image.h"
#include "ui/raster/raster.h"

namespace nuvrel::render::chart {

struct Series {
  std::string label;  // in the legend; empty: not listed
  raster::Color color;
  double width = 2;  // of the stroke
  bool dashed = false;
  std::vector<raster::Point> points;  // in data units; a non-finite point breaks the line
};

// A vertical line across the plot at x, labelled at its top.
struct Marker {
  double x = 0;
  std::string label;
  raster::Color color;
};

struct Axis {
  double from = 0, to = 1;
  bool logarithmic = false;
  std::vector<double> ticks;  // grid lines, each labelled by tickText
  std::function<std::string(double)> tickText;
  std::string title;
};

struct Plot {
  std::string title;
  double width = 400, height = 300;  // of the data area
  Axis x, y;
  std::vector<Series> series;  // drawn in order, so the last one is on top
  std::vector<Marker> markers;
};

struct Chart {
  std::string title;
  std::vector<std::string> notes;  // lines of small print under the plots
  std::vector<Plot> plots;  // left to right
};

// An opaque image of the whole chart.
raster::Image Draw(const Chart& chart, double scale);

}  // namespace nuvrel::render::chart
