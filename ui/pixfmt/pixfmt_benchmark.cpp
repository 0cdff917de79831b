#include <benchmark/benchmark.h>

#include <vector>

#include "ui/pixfmt/pixfmt.h"

namespace nuvrel::pixfmt {
namespace {

void convertFrame(benchmark::State& state, const Visual& v) {
  const int w = int(state.range(0)), h = int(state.range(1));
  std::vector<uint8_t> src(size_t(w) * h * 4, 0x5A);
  const Image img{src, w * 4, Rect{0, 0, w, h}};
  std::vector<uint8_t> dst(v.Stride(w) * h);
  for (auto _ : state) {
    auto err = v.Convert(dst, img, w, h, 0, h);
    benchmark::DoNotOptimize(err);
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * w * h);
}

void BM_ConvertFast(benchmark::State& state) {
  convertFrame(state, Visual{.Depth = 24, .BitsPerPixel = 32, .ScanlinePad = 32, .Red = 0xFF0000,
                             .Green = 0xFF00, .Bl = 0xFF});
}
void BM_ConvertGeneral565(benchmark::State& state) {
  convertFrame(state, Visual{.Depth = 16, .BitsPerPixel = 16, .ScanlinePad = 32, .Red = 0xF800,
                             .Green = 0x07E0, .Bl = 0x001F});
}
void BM_ConvertGeneral32MSB(benchmark::State& state) {
  convertFrame(state, Visual{.Depth = 24, .BitsPerPixel = 32, .ScanlinePad = 32, .MSBFirst = true,
                             .Red = 0xFF0000, .Green = 0xFF00, .Bl = 0xFF});
}

BENCHMARK(BM_ConvertFast)->Args({784, 320})->Args({1568, 640});
BENCHMARK(BM_ConvertGeneral565)->Args({784, 320})->Args({1568, 640});
BENCHMARK(BM_ConvertGeneral32MSB)->Args({784, 320})->Args({1568, 640});

}  // namespace
}  // namespace nuvrel::pixfmt
