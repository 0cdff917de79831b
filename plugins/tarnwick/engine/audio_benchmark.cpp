// ns per stereo frame of ProcessAudio: edition x order x block size x drive, at 48 kHz, steady or
// gliding, on each path (0 scalar, 1 SSE2, 2 AVX2) so that they run side by side.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "framework/process/context.h"
#include "plugins/tarnwick/engine/effect_test.h"
#include "plugins/tarnwick/engine/processor.h"

namespace {

void BM_ProcessAudio(benchmark::State& st) {
  const int edition = int(st.range(0));
  const int order = int(st.range(1));
  const int block = int(st.range(2));
  const double drive = double(st.range(3));
  const auto path = tarnwick::audioPath(st.range(5));

  auto owner = tarnwick::NewPlugin(edition)->CreateProcessor();
  auto ctx = nuvrel::process::NewContext(block, &owner->GetParameters());
  if (owner->Initialize(48000, block) || owner->SetActive(true)) {
    st.SkipWithError("initialize failed");
    return;
  }
  tarnwick::hostSets(*owner, tarnwick::frequencyID, 0.5);
  tarnwick::hostSets(*owner, tarnwick::orderID, double(order - 2) / 14);
  tarnwick::hostSets(*owner, tarnwick::lowDriveID, drive / 100);
  tarnwick::hostSets(*owner, tarnwick::highDriveID, drive / 100);
  auto* programs = dynamic_cast<tarnwick::programProcessor*>(owner.get());
  tarnwick::processor& p = programs ? programs->Inner() : dynamic_cast<tarnwick::processor&>(*owner);
  if (!p.usePath(path)) {
    st.SkipWithError("this CPU does not run the path");
    return;
  }
  // The legacy edition counts every control as touched, so it runs the settings above.
  for (uint32_t id = 0; id < tarnwick::controlCount; id++) p.markEdited(id);

  std::mt19937 gen(1);
  std::uniform_real_distribution<float> d(-0.5f, 0.5f);
  const size_t frames = static_cast<size_t>(block);
  std::vector<float> l(frames), r(frames);
  for (size_t i = 0; i < l.size(); i++) l[i] = d(gen), r[i] = d(gen);
  std::vector<float> ol(l.size()), orr(r.size());
  ctx->Input = {l, r};
  ctx->Output = {ol, orr};
  ctx->SetNumSamples(block);

  // Gliding: the frequency jumps between the ends of its range every block, so that every piece
  // of every block redesigns the cuts.
  const bool glide = st.range(4) != 0;
  bool top = false;
  for (auto _ : st) {
    if (glide) tarnwick::hostSets(*owner, tarnwick::frequencyID, (top = !top) ? 1 : 0, true);
    owner->ProcessAudio(*ctx);
    benchmark::DoNotOptimize(ol.data());
    benchmark::ClobberMemory();
  }
  st.counters["ns/frame"] =
      benchmark::Counter(double(st.iterations()) * block, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_ProcessAudio)
    ->ArgNames({"edition", "order", "block", "drive", "glide", "path"})
    ->ArgsProduct({{0, 1, 2}, {2, 8, 16}, {32, 512}, {10, 100}, {0}, {0, 1, 2}})
    ->ArgsProduct({{0, 2}, {2, 16}, {512}, {10}, {1}, {0, 1, 2}});

}  // namespace
