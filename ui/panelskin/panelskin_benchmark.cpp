#include <benchmark/benchmark.h>

#include "ui/panelskin/panelskin.h"

namespace {

using nuvrel::panelskin::ResizeCatmullRom;

// A plate-sized picture with detail in every channel, so no fast path hides the kernel cost.
const nuvrel::raster::Image& plate() {
  static const nuvrel::raster::Image img = [] {
    auto im = nuvrel::raster::NewImage(1961, 802);
    for (int y = 0; y < im.Height; y++)
      for (int x = 0; x < im.Width; x++) {
        uint8_t* p = im.At(x, y);
        p[0] = uint8_t(x * 7 + y), p[1] = uint8_t(x ^ y), p[2] = uint8_t(y * 3), p[3] = 255;
      }
    return im;
  }();
  return img;
}

void BM_ResizePlate(benchmark::State& state) {
  const auto& src = plate();
  int w = int(state.range(0)), h = int(state.range(1));
  for (auto _ : state) {
    auto out = ResizeCatmullRom(src, w, h);
    benchmark::DoNotOptimize(out.Pix.data());
  }
}
BENCHMARK(BM_ResizePlate)->Args({784, 320})->Args({1568, 640})->Unit(benchmark::kMillisecond);

}  // namespace
