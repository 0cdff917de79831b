// The cost of one process call through the binary interface on a trivial processor.
#include <benchmark/benchmark.h>

#include "tests/refhost/refhost.h"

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

}  // namespace
