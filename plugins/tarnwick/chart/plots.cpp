#include "plugins/tarnwick/chart/plots.h"

#include <algorithm>
#include <cmath>

#include "plugins/tarnwick/engine/edition.h"

namespace tarnwick::chart {

plot responsePlot(const crossoverResponse& r, double width, double height, int points) {
  plot p;
  p.width = width;
  p.height = height;
  p.x = {20, 20000, true, {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000}};
  p.y = {-60, 12, false, {-60, -48, -36, -24, -12, 0, 12}};
  line low{lowColour, 2.2, false, {}}, high{highColour, 2.2, false, {}}, sum{sumColour, 2.6, false, {}};
  std::vector<double> hz;
  for (int i = 0; i <= points; i++) {
    const double f = 20 * std::pow(1000.0, double(i) / points);
    if (f >= r.rate / 2) break;
    hz.push_back(f);
  }
  // Far enough past the plot's edges that a clamped curve leaves it at its true slope.
  auto clamped = [&](double db) { return std::clamp(db, p.y.from - 30, p.y.to + 30); };
  const std::vector<crossoverResponse::levels> levels = r.LevelsDb(hz);
  for (size_t i = 0; i < hz.size(); i++) {
    low.points.push_back({hz[i], clamped(levels[i].low)});
    high.points.push_back({hz[i], clamped(levels[i].high)});
    sum.points.push_back({hz[i], clamped(levels[i].sum)});
  }
  p.lines = {low, high, sum};
  if (r.splitHz >= p.x.from && r.splitHz <= p.x.to) p.markers.push_back({r.splitHz, markColour});
  return p;
}

plot transferPlot(const scratchProcessor& s, double width, double height, int points) {
  plot p;
  p.width = width;
  p.height = height;
  p.x = {-2, 2, false, {-2, -1, 0, 1, 2}};
  p.y = {-2, 2, false, {-2, -1, 0, 1, 2}};
  line low{lowColour, 2.6, false, {}}, high{highColour, 2.2, true, {}};
  const line clean{cleanColour, 1.5, true, {{-2, -2}, {2, 2}}};
  for (int i = 0; i <= points; i++) {
    const double x = -2 + 4.0 * i / points;
    low.points.push_back({x, s.Transfer(lowDriveID, x)});
    high.points.push_back({x, s.Transfer(highDriveID, x)});
  }
  p.lines = {low, high, clean};
  return p;
}

}  // namespace tarnwick::chart
