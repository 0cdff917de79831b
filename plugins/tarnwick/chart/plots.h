#pragma once
// The effect's two plots, text aside, for the chart and the inline display alike: the
// crossover's band responses and their sum with the split marked, and the two bands'
// saturation curves beside the clean line.
#include "plugins/tarnwick/chart/measure.h"
#include "plugins/tarnwick/chart/plot.h"

namespace tarnwick::chart {

inline constexpr nuvrel::raster::Color lowColour{214, 98, 24, 255};
inline constexpr nuvrel::raster::Color highColour{28, 106, 160, 255};
inline constexpr nuvrel::raster::Color sumColour{38, 24, 16, 255};
inline constexpr nuvrel::raster::Color markColour{168, 36, 28, 255};
inline constexpr nuvrel::raster::Color cleanColour{150, 140, 128, 255};

// 20 Hz .. 20 kHz (logarithmic) against -60 .. +12 dB, a width by a height in logical units,
// the curves sampled at points + 1 frequencies up to half the rate. Its lines: the low band,
// the high band, the sum; its marker, where the bands split, when that is inside the plot.
plot responsePlot(const crossoverResponse& r, double width, double height, int points);

// Input -2 .. 2 against output -2 .. 2, each curve at points + 1 levels. Its lines: the low
// band's transfer, the high band's (dashed), and the clean line (dashed).
plot transferPlot(const scratchProcessor& p, double width, double height, int points);

}  // namespace tarnwick::chart
