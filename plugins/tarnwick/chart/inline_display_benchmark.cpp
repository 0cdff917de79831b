// What a host's UI thread spends on the inline display per picture: a crossover's change
// measures the bands again, a drive's change only repaints, and no change costs a comparison.
// And what the audio thread spends after each run on the cue that tells the host to ask.
#include <benchmark/benchmark.h>

#include "plugins/tarnwick/chart/inline_display.h"
#include "plugins/tarnwick/engine/effect_test.h"

namespace tarnwick {
namespace {

enum class moved { frequency, drive, nothing };

// args: the crossover (Hz), its order and the picture's width (as high as the display makes it).
void render(benchmark::State& state, moved what) {
  fresh live(archiveEditor);
  auto set = [&](uint32_t id, double plain) { hostSets(*live.p, id, live.p->controls[id]->Normalize(plain)); };
  const double hz = double(state.range(0));
  set(frequencyID, hz);
  set(orderID, double(state.range(1)));
  const auto width = uint32_t(state.range(2));
  inlineDisplay display(48000);
  display.Render(*live.p, width, width);
  int i = 0;
  for (auto _ : state) {
    // Two values in turn, so that each picture differs from the last.
    if (what == moved::frequency) set(frequencyID, hz * (i % 2 ? 1.01 : 1));
    if (what == moved::drive) set(lowDriveID, i % 2 ? 40 : 60);
    benchmark::DoNotOptimize(display.Render(*live.p, width, width).data);
    i++;
  }
}

void BM_InlineFrequencyMoved(benchmark::State& state) { render(state, moved::frequency); }
void BM_InlineDriveMoved(benchmark::State& state) { render(state, moved::drive); }
void BM_InlineNothingMoved(benchmark::State& state) { render(state, moved::nothing); }

// arg: the run's frames at 48 kHz; the values stay, as between a host's automation points.
void BM_InlineCueAfterRun(benchmark::State& state) {
  fresh live(archiveEditor);
  redrawCue cue(*live.p, 48000);
  const auto frames = uint32_t(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(cue.Due(*live.p, frames));
}

// The slowest crossover to measure (its impulse responses are the longest), and a common one; a
// mixer strip's width and a generic window's.
BENCHMARK(BM_InlineFrequencyMoved)->Args({20, 16, 150})->Args({1000, 2, 150})->Args({20, 16, 400})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InlineDriveMoved)->Args({20, 16, 150})->Args({20, 16, 400})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InlineNothingMoved)->Args({20, 16, 150})->Unit(benchmark::kMicrosecond);
// Runs of a small and a common block.
BENCHMARK(BM_InlineCueAfterRun)->Arg(64)->Arg(512);

}  // namespace
}  // namespace tarnwick
