#include <benchmark/benchmark.h>

#include "framework/param/param.h"

namespace nuvrel::param {
namespace {

// The audio thread looks parameters up by ID once per block.
void BM_RegistryGetNormalized(benchmark::State& state) {
  auto r = NewRegistry();
  for (uint32_t id = 0; id < 16; ++id) (void)r->Add(New(id * 3, "P").Build());
  uint32_t id = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(r->GetNormalized(id));
    id = (id + 3) % 48;
  }
}
BENCHMARK(BM_RegistryGetNormalized);

void BM_LogarithmicDenormalize(benchmark::State& state) {
  auto p = New(1, "Frequency").Range(20, 20000).Logarithmic(1000).Build();
  double n = 0.25;
  for (auto _ : state) {
    benchmark::DoNotOptimize(p->Denormalize(n));
    n = n < 0.75 ? n + 0.001 : 0.25;
  }
}
BENCHMARK(BM_LogarithmicDenormalize);

}  // namespace
}  // namespace nuvrel::param
