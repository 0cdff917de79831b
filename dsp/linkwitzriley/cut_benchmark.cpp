#include <benchmark/benchmark.h>

#include "dsp/linkwitzriley/cut.h"

namespace nuvrel::linkwitzriley {
namespace {

void BM_CutProcess(benchmark::State& state) {
  Cut c;
  c.Configure(1000, 48000, static_cast<int>(state.range(0)), false);
  double x = 0.25;
  for (auto _ : state) {
    x = c.Process(x) + 0.25;
    benchmark::DoNotOptimize(x);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CutProcess)->Arg(2)->Arg(8)->Arg(16);

}  // namespace
}  // namespace nuvrel::linkwitzriley
