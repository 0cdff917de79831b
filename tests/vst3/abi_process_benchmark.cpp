// The cost of one process call through the binary interface on a trivial processor.
#include <benchmark/benchmark.h>

#include "tools/vst3host/refhost.h"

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

// Dense automation as a user draws it: blocks of 32 samples, each with 8 changes of one drive
// (Low Distortion), per stereo frame of each class.
void productDenseAutomation(benchmark::State& state) {
  auto module = rh::Module::Load(rh::BundleBinary(NUVREL_BUNDLE));
  if (!module) {
    state.SkipWithError(module.error().Text().c_str());
    return;
  }
  const auto classes = (*module)->Classes();
  constexpr sb::int32 samples = 32;
  constexpr int changes = 8;
  {
    auto instance = (*module)->CreateInstance(classes.at(size_t(state.range(0))).cid);
    if (!instance || instance->Start(48000, samples)) {
      state.SkipWithError("instance did not start");
      return;
    }
    // Two blocks whose drives move in opposite directions, so that every point changes the value.
    rh::ProcessBuffers blocks[2] = {rh::ProcessBuffers(samples), rh::ProcessBuffers(samples)};
    for (int b = 0; b < 2; ++b) {
      for (sb::int32 i = 0; i < samples; ++i) {
        blocks[b].Input(0)[i] = float((i % 64) - 32) / 40.0f;
        blocks[b].Input(1)[i] = -blocks[b].Input(0)[i];
      }
      for (int k = 0; k < changes; ++k) {
        const double v = b == 0 ? 0.1 + 0.1 * k : 0.8 - 0.1 * k;
        blocks[b].InputChanges().Add(2, k * samples / changes, v);
      }
    }
    size_t n = 0;
    for (auto _ : state) instance->Process(blocks[n++ & 1]);
    state.SetItemsProcessed(state.iterations() * samples);
    state.SetLabel(classes.at(size_t(state.range(0))).name);
  }
}
BENCHMARK(productDenseAutomation)->DenseRange(0, 2);

}  // namespace
