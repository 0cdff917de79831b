#include "plugins/tarnwick/chart/inline_display.h"

#include <algorithm>
#include <cmath>

#include "plugins/tarnwick/chart/plots.h"
#include "ui/raster/raster.h"

namespace tarnwick {

namespace raster = nuvrel::raster;

namespace {

// The picture's height for a width: the two plots side by side, the saturation one square.
int heightFor(int width) { return int(std::lround(width * 0.4)); }

// The rasterizer's straight RGBA into premultiplied native-endian ARGB32, in place.
void premultiply(raster::Image& img) {
  auto times = [](uint8_t c, uint8_t a) { return uint8_t((unsigned(c) * a + 127) / 255); };
  for (int y = 0; y < img.Height; y++) {
    uint8_t* p = img.Row(y);
    for (int x = 0; x < img.Width; x++, p += 4) {
      const uint8_t r = p[0], g = p[1], b = p[2], a = p[3];
      p[0] = times(b, a);
      p[1] = times(g, a);
      p[2] = times(r, a);
      p[3] = a;
    }
  }
}

// Frames of audio between two tellings at least.
uint64_t framesBetween(double rate, double perSecond) {
  const double n = rate / perSecond;
  return std::isfinite(n) ? uint64_t(std::clamp(n, 1.0, 1e9)) : 1;
}

}  // namespace

inlineDisplay::inlineDisplay(double rate) : rate_(rate) {}

inlinePicture inlineDisplay::Render(const processorView& live, uint32_t maxWidth, uint32_t maxHeight) {
  const int width = int(std::min<uint32_t>(maxWidth, uint32_t(widest)));
  const int height = int(std::min<uint32_t>(maxHeight, uint32_t(heightFor(width))));
  if (width < minWidth || height < minHeight) return {};
  if (&live.Edition() != edition_) {
    edition_ = &live.Edition();
    scratch_.emplace(*edition_);
    measuredOf_.reset();
    pictures_ = {};
  }
  picture& pic = pictureOf(width, height);
  pic.asked = ++renders_;
  const shownValues now = shownValuesOf(live);
  if (pic.values != now) paint(pic, now, width, height);
  return {pic.canvas.Pix.data(), pic.canvas.Width, pic.canvas.Height, pic.canvas.Stride};
}

inlineDisplay::picture& inlineDisplay::pictureOf(int width, int height) {
  for (picture& p : pictures_) {
    if (p.canvas.Width == width && p.canvas.Height == height) return p;
  }
  picture& oldest = *std::min_element(pictures_.begin(), pictures_.end(),
                                      [](const picture& a, const picture& b) { return a.asked < b.asked; });
  oldest = {};
  oldest.canvas = raster::NewImage(width, height);
  return oldest;
}

const crossoverResponse& inlineDisplay::measured(const crossoverKey& key) {
  if (measuredOf_ != key) {
    auto r = scratch_->MeasureCrossover(rate_);
    measured_ = r ? std::move(*r) : crossoverResponse{};
    measuredOf_ = key;
  }
  return measured_;
}

void inlineDisplay::paint(picture& pic, const shownValues& v, int width, int height) {
  std::fill(pic.canvas.Pix.begin(), pic.canvas.Pix.end(), uint8_t(0));
  // In pixels: the response plot on the left, the square saturation plot on the right, a
  // padding around and between them on a card with rounded corners.
  const int pad = std::max(2, height / 20);
  const int side = height - 2 * pad;
  const int responseWidth = width - 3 * pad - side;
  raster::Fill(pic.canvas, raster::RoundedRect(0, 0, width, height, 1.5 * pad), chart::paperColour);
  // The chart's lines are drawn for plots 300 units high; these get thinner ones, as thin as
  // still reads.
  const double scale = std::clamp(height / 100.0, 0.4, 1.5);
  const chart::placement responseAt{pad / scale, pad / scale, scale};
  const chart::placement transferAt{(width - pad - side) / scale, pad / scale, scale};

  scratch_->Take(v);
  // The crossover's curves are the costly part, a sum over the impulse responses per point
  // (one per pixel column): a drive's change keeps them.
  const crossoverKey key{v.normalized[frequencyID], v.normalized[orderID],
                         v.touched & (1u << frequencyID | 1u << orderID)};
  if (pic.curvesOf != key) {
    pic.response = chart::responsePlot(measured(key), 0, 0, responseWidth);
    // A sparser grid than the chart's, which a picture this small would drown in.
    pic.response.x.ticks = {100, 1000, 10000};
    pic.response.y.ticks = {-48, -24, 0};
    pic.curvesOf = key;
  }
  pic.response.width = responseWidth / scale;
  pic.response.height = side / scale;
  chart::plot transfer = chart::transferPlot(*scratch_, side / scale, side / scale, std::clamp(side, 2, 200));
  transfer.x.ticks = transfer.y.ticks = {-1, 0, 1};
  chart::paintPlot(pic.canvas, pic.response, responseAt);
  chart::paintPlot(pic.canvas, transfer, transferAt);
  premultiply(pic.canvas);
  pic.values = v;
  paints_++;
}

redrawCue::redrawCue(const processorView& live, double rate, double perSecond)
    : told_(shownValuesOf(live)), interval_(framesBetween(rate, perSecond)), since_(interval_) {}

bool redrawCue::Due(const processorView& live, uint32_t frames) {
  since_ = std::min(since_ + frames, interval_);
  const shownValues now = shownValuesOf(live);
  if (now == told_ || since_ < interval_) return false;
  told_ = now;
  since_ = 0;
  return true;
}

}  // namespace tarnwick
