#include "plugins/tarnwick/engine/lanes.h"

namespace tarnwick {

namespace {

bool detectAVX2() {
  // Detection may run before the constructors that would otherwise initialize it.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

// Once per process, when the module loads: no audio thread ever asks the CPU.
const bool hasAVX2 = detectAVX2();

}  // namespace

bool runsOn(audioPath p) { return p != audioPath::avx2 || hasAVX2; }

audioPath bestPath() { return hasAVX2 ? audioPath::avx2 : audioPath::sse2; }

laneKernel laneKernelFor(audioPath path, laneWiring wiring, int order) {
  if (order < 0 || order > maxLaneOrder || !runsOn(path)) return nullptr;
  switch (path) {
    case audioPath::sse2:
      return sse2Kernel(wiring, order);
    case audioPath::avx2:
      return avx2Kernel(wiring, order);
    case audioPath::scalar:
      break;
  }
  return nullptr;
}

void resetLanes(laneRun& run, int stage, unsigned mask) {
  for (int lane = 0; lane < laneCount; lane++) {
    if ((mask & (1u << lane)) == 0) continue;
    nuvrel::biquad::Section* sections = run.cuts[size_t(stage)][size_t(lane)];
    for (size_t i = 0; i < run.cutSections; i++) sections[i].Reset();
  }
}

}  // namespace tarnwick
