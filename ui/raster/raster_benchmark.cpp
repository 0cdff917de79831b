#include <benchmark/benchmark.h>

#include <cmath>

#include "ui/raster/raster.h"

namespace nuvrel::raster {
namespace {

Image opaque(int w, int h) {
  Image img = NewImage(w, h);
  for (size_t i = 3; i < img.Pix.size(); i += 4) img.Pix[i] = 255;
  return img;
}

// A panel-sized rounded rectangle, built and filled in every iteration.
void fillRoundedRect(benchmark::State& state, uint8_t alpha) {
  Image img = opaque(784, 320);
  Context ctx(img);
  for (auto _ : state) {
    Path p = RoundedRect(0.5, 0.5, 783, 319, 12);
    ctx.Fill(p, Color{50, 50, 54, alpha});
    benchmark::DoNotOptimize(img.Pix.data());
  }
}

void BM_RoundedRect784x320(benchmark::State& state) { fillRoundedRect(state, 230); }
BENCHMARK(BM_RoundedRect784x320);

void BM_OpaqueRoundedRect784x320(benchmark::State& state) { fillRoundedRect(state, 255); }
BENCHMARK(BM_OpaqueRoundedRect784x320);

// A star-like curve with many self-crossings across a plate-sized image.
Path complexPath() {
  Path p;
  const double cx = 980, cy = 401;
  for (int i = 0; i <= 2000; i++) {
    double a = i * 2 * M_PI / 2000;
    double r = 380 + 200 * std::sin(17 * a) + 60 * std::cos(41 * a);
    double x = cx + 2.4 * r * std::cos(a), y = cy + r * std::sin(a);
    if (i == 0) {
      p.MoveTo(x, y);
    } else {
      p.LineTo(x, y);
    }
  }
  p.Close();
  for (int k = 0; k < 40; k++) p.Circle(50 + k * 48, 60 + (k % 7) * 100, 30);
  return p;
}

void BM_ComplexPath1961x802(benchmark::State& state) {
  Image img = opaque(1961, 802);
  Context ctx(img);
  Path p = complexPath();
  for (auto _ : state) {
    ctx.Fill(p, Color{26, 10, 5, 200});
    benchmark::DoNotOptimize(img.Pix.data());
  }
}
BENCHMARK(BM_ComplexPath1961x802);

void BM_RadialGradient1961x802(benchmark::State& state) {
  Image img = opaque(1961, 802);
  Context ctx(img);
  Path p = complexPath();
  RadialGradient g{{980, 401}, 900, {{0, {255, 240, 217, 255}}, {1, {26, 10, 5, 255}}}};
  for (auto _ : state) {
    ctx.Fill(p, g);
    benchmark::DoNotOptimize(img.Pix.data());
  }
}
BENCHMARK(BM_RadialGradient1961x802);

}  // namespace
}  // namespace nuvrel::raster
