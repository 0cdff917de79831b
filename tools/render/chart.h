#pragma once
// Line charts drawn with the module's own rasterizer and user-interface fonts: plots side by
// side under a title, each plot's data area painted by the effect's chart painter (grid, lines,
// markers), and around it here the texts: its title, tick labels, axis titles, a legend and the
// markers' labels. Sizes are logical units, multiplied by the scale into pixels.
#include <functional>
#include <string>
#include <vector>

#include "plugins/tarnwick/chart/plot.h"
#include "ui/raster/image.h"

namespace nuvrel::render::chart {

// The texts of one axis: a label per tick of the painted axis, and its title.
struct Axis {
  std::function<std::string(double)> tickText;
  std::string title;
};

struct Plot {
  std::string title;
  tarnwick::chart::plot area;
  Axis x, y;
  std::vector<std::string> legend;        // by line of the area; empty or missing: not listed
  std::vector<std::string> markerLabels;  // by marker of the area, at its top
};

struct Chart {
  std::string title;
  std::vector<std::string> notes;  // lines of small print under the plots
  std::vector<Plot> plots;  // left to right
};

// An opaque image of the whole chart.
raster::Image Draw(const Chart& chart, double scale);

}  // namespace nuvrel::render::chart
