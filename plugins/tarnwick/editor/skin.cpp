#include "plugins/tarnwick/editor/skin.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

#include "plugins/tarnwick/editor/art.h"
#include "plugins/tarnwick/editor/editor.h"
#include "ui/fontstore/fontstore.h"

namespace tarnwick {

namespace panelkit = nuvrel::panelkit;
namespace panelskin = nuvrel::panelskin;
namespace raster = nuvrel::raster;

namespace {

const raster::Image& picture(const uint8_t* data, size_t size) {
  return panelskin::Picture(std::span<const uint8_t>(data, size));
}

bool bigKnob(uint32_t id) { return id == lowDriveID || id == highDriveID; }

}  // namespace

const panelskin::Font& lettering() {
  static const panelskin::Font font = panelskin::ParseFont(nuvrel::fontstore::Anton, 0.86);
  return font;
}

double pointerAngle(const processorView& p, uint32_t id, double value) {
  return (travel(p, id, value) - 0.5) * 1.75 * std::numbers::pi;
}

void mountain::print(panelskin::Target dst, std::string_view text, double x, double y, double width,
                     double height) {
  const int w = int((double(text.size()) + 2) * height * 3);
  const int h = int(4 * height);
  if (w <= 0 || h <= 0) return;
  if (strip.Width < w || strip.Height < h) strip = raster::NewImage(w, h);
  for (int j = 0; j < h; j++) std::fill_n(strip.Row(j), size_t(4) * size_t(w), uint8_t(0));

  press.Text(strip, 0.25 * w, height, height / lettering().capitals, ink, text);
  const panelskin::Rect ink = panelskin::InkBounds(strip, {0, 0, w, h});
  if (ink.Empty()) return;

  const double S = brush.Scale;
  const double f = S * height / ink.Dy();
  const double sx = std::min(1.16 * f, (width - 0.29 * height) * S / ink.Dx());
  const double l = (ink.Y0 + ink.Y1) / 2.0;
  const panelskin::Affine m{
      sx, -0.29 * f, x * S - (ink.X0 + ink.X1) / 2.0 * sx + 0.29 * f * l,
      0,  f,         y * S - l * f,
  };
  panelskin::TransformBilinear(dst, m, strip, ink);
}

void mountain::build(int w, int h, double scale) {
  brush.Reset(scale, lettering());
  press.Reset(2, lettering());
  plate = raster::NewImage(w, h);
  raster::Image& img = *plate;

  const raster::Image& background = picture(mountainPNG, mountainPNGSize);
  panelskin::Copy(img, brush.Resized(background, w, h), 0, 0);

  if (const char* title = owner.Edition().letteredTitle) {
    print(img, title, 392, 29, 610, 44);
  } else {
    brush.Sprite(img, picture(wordmarkPNG, wordmarkPNGSize), 76, 5, 624, 75);
  }
  print(img, "CROSSOVER", 390, 130, 103, 18);

  for (const knob& k : knobs) {
    const bool big = bigKnob(k.id);
    print(img, k.label, k.x, 250, big ? 151 : 95, 18);
    const double cx = k.x, cy = k.y + 7, r = k.r;
    brush.Shade(img, k.x - r - 16, k.y - r - 8, 2 * r + 32, 2 * r + 32, ink, [&](double px, double py) {
      return 0.88 * panelskin::Smooth(r + 15, r - 5, std::hypot(px - cx, py - cy));
    });
    const raster::Image& art = big ? picture(ivoryPNG, ivoryPNGSize) : picture(knurledPNG, knurledPNGSize);
    brush.Sprite(img, art, k.x - r - 2, k.y - r - 2, 2 * r + 4, 2 * r + 4);
  }
}

void mountain::paintKnob(panelskin::Target part, size_t row, const panelkit::State& s) {
  const knob& k = knobs[row];
  const double x = k.x, y = k.y, r = k.r;
  redrawn[row]++;
  if (s.Focused) {
    brush.Shade(part, x - r - 5, y - r - 5, 2 * r + 10, 2 * r + 10, cream, [&](double px, double py) {
      return brush.Cover(std::abs(std::hypot(px - x, py - y) - (r + 3)) - 1);
    });
  }
  const double theta = pointerAngle(owner, k.id, s.Value);
  const double c = std::cos(theta), sn = std::sin(theta);
  const bool big = bigKnob(k.id);
  const double halfWidth = big ? 3 : 2.4, halfLength = big ? 16 : 10;
  brush.Shade(part, x - r, y - r, 2 * r, 2 * r, big ? ink : cream, [&](double px, double py) {
    const double u = (px - x) * c + (py - y) * sn;
    const double v = (px - x) * sn - (py - y) * c - 0.6 * r;
    return brush.Cover(panelskin::RoundedBox(u, v, halfWidth, halfLength, 0.8));
  });
  if (!s.Typing) print(part, s.Text, x, valueY, k.id == frequencyID ? 78 : 61, 17);
}

void mountain::Paint(raster::Image& img, double scale, const std::vector<panelkit::State>& states) {
  if (!plate || scale != brush.Scale || plate->Width != img.Width || plate->Height != img.Height) {
    build(img.Width, img.Height, scale);
  }
  panelskin::Copy(img, *plate, 0, 0);
  for (size_t i = 0; i < knobs.size() && i < states.size(); i++) {
    const knob& k = knobs[i];
    const double top = k.y - k.r - 6;
    const panelkit::State& s = states[i];
    // A knob's part is redrawn when any field of its state changes.
    brush.Part(img, *plate, k.id, s, k.x - 83, top, 166, 300 - top,
               [&](panelskin::Target part) { paintKnob(part, i, s); });
  }
}

}  // namespace tarnwick
