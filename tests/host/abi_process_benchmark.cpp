// The cost of one process call through the binary interface on a trivial processor.
#include <benchmark/benchmark.h>

#include "tools/refhost/refhost.h"

namespace {

namespace rh = nuvrel::refhost;
namespace sb = Steinberg;

void processCall(benchmark::State& state) {
  auto module = rh::Module::Load(rh::BundleBinary(NUVREL_TEST_BUNDLE));
  if (!module) {
    state.SkipWithError(module.error().Text().c_str());
    return;
  }
  const auto samples = sb::int32(state.range(0));
  const auto changes = int(state.range(1));
  {
    auto echo = (*module)->CreateInstance("Echo");
    if (!echo || echo->Start(48000, samples)) {
      state.SkipWithError("instance did not start");
      return;
    }
    rh::ProcessBuffers buffers(samples);
    for (int i = 0; i < changes; ++i) buffers.InputChanges().Add(sb::uint32(i % 2), i * samples / changes, 0.1 * (i % 10));
    for (auto _ : state) echo->Process(buffers);
    state.SetItemsProcessed(state.iterations());
  }
}
BENCHMARK(processCall)->ArgsProduct({{32, 512}, {0, 8}});

// The product's classes, per stereo frame, at their default settings.
void productProcess(benchmark::State& state) {
  auto module = rh::Module::Load(rh::BundleBinary(NUVREL_BUNDLE));
  if (!module) {
    state.SkipWithError(module.error().Text().c_str());
    return;
  }
  const auto classes = (*module)->Classes();
  const auto samples = sb::int32(state.range(1));
  {
    auto instance = (*module)->CreateInstance(classes.at(size_t(state.range(0))).cid);
    if (!instance || instance->Start(48000, samples)) {
      state.SkipWithError("instance did not start");
      return;
    }
    rh::ProcessBuffers buffers(samples);
    for (sb::int32 i = 0; i < samples; ++i) {
      buffers.Input(0)[i] = float((i % 64) - 32) / 40.0f;
      buffers.Input(1)[i] = -buffers.Input(0)[i];
    }
    for (auto _ : state) instance->Process(buffers);
    state.SetItemsProcessed(state.iterations() * samples);
    state.SetLabel(classes.at(size_t(state.range(0))).name);
  }
}
BENCHMARK(productProcess)->ArgsProduct({{0, 1, 2}, {32, 512}});

}  // namespace
