#pragma once
// A small picture of a live processor for a host that shows one in its mixer strip: the band
// split (the crossover's band responses and their sum, the split marked) beside the two drives
// (the bands' saturation curves), painted by the chart's painter without text.
//
// The host asks from its UI thread, while the processor's audio may run: the picture reads the
// processor's values and edited bits lock-free (they are atomics) and measures on a scratch
// processor of its own, so the live one's filters never feel it. It paints a picture again only
// when those values changed since it was painted.
//
// A format wrapper holds one inlineDisplay and one redrawCue per instance: its audio call asks
// the cue whether to tell the host that the picture changed, and the host's render call gets
// the picture from Render.
#include <array>
#include <cstdint>
#include <optional>

#include "plugins/tarnwick/chart/measure.h"
#include "plugins/tarnwick/chart/plot.h"
#include "plugins/tarnwick/engine/view.h"
#include "ui/raster/image.h"

namespace tarnwick {

// A picture as a host copies it: premultiplied ARGB32, each pixel one native-endian 32-bit
// word 0xAARRGGBB (so the bytes B, G, R, A on x86), rows stride bytes apart. The buffer
// belongs to the inlineDisplay and holds the picture until the next Render.
struct inlinePicture {
  uint8_t* data = nullptr;  // none: nothing to show
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes per row, 4 * width
};

class inlineDisplay {
 public:
  // The widest picture painted, whatever the host offers.
  static constexpr int widest = 1024;
  // Below this, no picture: nothing would read.
  static constexpr int minWidth = 20, minHeight = 8;

  // [main thread] For the host rate the processor runs at, which places the split; outside
  // minMeasuredRate..maxMeasuredRate the bands are not drawn.
  explicit inlineDisplay(double rate);

  // [UI thread] The picture of the live processor, as wide as the host offers (up to widest)
  // and two fifths of that high, or less where the host's maximum height is less. None when
  // either maximum is below the smallest picture. A host may show the display in two places at
  // two sizes, asking for each in turn: the last pictures of two sizes are kept, each painted
  // again only when the values changed since it was painted.
  inlinePicture Render(const processorView& live, uint32_t maxWidth, uint32_t maxHeight);

  // [UI thread] How many pictures Render has painted.
  uint64_t Paints() const { return paints_; }

 private:
  // What the response plot's curves depend on: the crossover's controls and their edited bits.
  struct crossoverKey {
    double frequency, order;
    uint32_t touched;
    bool operator==(const crossoverKey&) const = default;
  };
  // The picture of one size.
  struct picture {
    std::optional<shownValues> values;  // what it shows; none before it is painted
    std::optional<crossoverKey> curvesOf;  // what its response plot's curves were sampled for
    chart::plot response;
    nuvrel::raster::Image canvas;  // painted in the rasterizer's RGBA, then turned into the picture in place
    uint64_t asked = 0;  // when it was last asked for, in Render calls
  };

  picture& pictureOf(int width, int height);
  void paint(picture& pic, const shownValues& v, int width, int height);
  const crossoverResponse& measured(const crossoverKey& key);

  double rate_;
  const edition* edition_ = nullptr;
  std::optional<scratchProcessor> scratch_;  // of the live processor's edition
  std::optional<crossoverKey> measuredOf_;
  crossoverResponse measured_;  // for measuredOf_; empty where the rate cannot be measured at
  std::array<picture, 2> pictures_;
  uint64_t renders_ = 0, paints_ = 0;
};

// [audio thread] When to tell a host that shows the picture that it changed: once the values or
// edited bits differ from those of the last time, at most perSecond times a second of audio.
// Reads the processor lock-free, allocates nothing and makes no system call.
class redrawCue {
 public:
  // [main thread] Starting from the values the processor holds now.
  redrawCue(const processorView& live, double rate, double perSecond = 30);

  // [audio thread] After an audio call of `frames` frames: whether to tell the host now.
  bool Due(const processorView& live, uint32_t frames);

 private:
  shownValues told_;
  uint64_t interval_;  // frames between two tellings at least
  uint64_t since_;     // frames since the last telling
};

}  // namespace tarnwick
