#include <benchmark/benchmark.h>

#include "framework/process/context.h"

namespace nuvrel::process {
namespace {

// A full store as hosts send it: one queue per parameter, each sorted by offset.
void BM_CollectAndSortFullStore(benchmark::State& state) {
  const int params = int(state.range(0));
  Context ctx(16384, nullptr);
  for (auto _ : state) {
    ctx.ResetParameterChanges();
    const int perParam = maxParameterChanges / params;
    for (int p = 0; p < params; ++p) {
      for (int i = 0; i < perParam; ++i) ctx.AddParameterChange(uint32_t(p), 0.5, i * 16384 / perParam);
    }
    ctx.SortParameterChanges();
    benchmark::DoNotOptimize(ctx.GetParameterChanges().data());
  }
  state.SetItemsProcessed(state.iterations() * maxParameterChanges);
}
BENCHMARK(BM_CollectAndSortFullStore)->Arg(1)->Arg(4)->Arg(64);

void BM_SmallBlock(benchmark::State& state) {
  Context ctx(512, nullptr);
  for (auto _ : state) {
    ctx.ResetParameterChanges();
    for (int i = 0; i < 8; ++i) ctx.AddParameterChange(uint32_t(i % 4), 0.5, (i * 97) % 512);
    ctx.SortParameterChanges();
    benchmark::DoNotOptimize(ctx.GetParameterChanges().data());
  }
}
BENCHMARK(BM_SmallBlock);

}  // namespace
}  // namespace nuvrel::process
