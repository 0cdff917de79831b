#pragma once
// The four cuts of a filter stage (the low and the high band of both channels) have one shape for
// a given order, so they run side by side as the four lanes of a vector of doubles: one AVX2
// register, or two SSE2 registers on any x86-64 CPU. Each lane does the scalar cut's operations in
// the same order and without fused multiply-adds, so it gives the scalar result bit for bit; the
// scalar path stays, selectable, as the reference the lanes are tested against.
//
// A kernel runs one design over a run of frames with the section states in registers. There is
// one per order and signal path, chosen when the filters are designed, so that no loop over a
// runtime order is left inside the per-sample path.
#include <array>
#include <cstddef>
#include <cstdint>

#include "dsp/biquad/biquad.h"

namespace tarnwick {

// How ProcessAudio runs its cuts: one at a time, or four side by side.
enum class audioPath : uint8_t { scalar, sse2, avx2 };

// Whether this CPU runs the path: scalar and SSE2 run on every x86-64 CPU, AVX2 where the CPU
// and the system support it.
bool runsOn(audioPath p);
// The fastest path this CPU runs, found once per process.
audioPath bestPath();

// Lanes, in every vector of a kernel: left low, right low, left high, right high.
inline constexpr int laneCount = 4;
inline constexpr int maxLaneOrder = 16;
inline constexpr size_t maxLaneSections = (maxLaneOrder + 1) / 2;

// Where the editions differ: edition 0 rounds the bands to 32-bit float after each stage, and the
// legacy path has its own cuts (no input gain), saturator and place for the high band's sign.
enum class laneWiring : uint8_t { current, currentRounded, legacy };
inline constexpr size_t laneWiringCount = 3;

// One section index of the four cuts of a stage, coefficient by coefficient. A Butterworth
// section's B2 is its B0, so the kernels use B0 twice.
struct alignas(32) laneSection {
  double b0[laneCount];
  double b1[laneCount];
  double a1[laneCount];
  double a2[laneCount];
};

// The design of a stage's four cuts, copied from the cuts whenever they are designed.
struct laneStage {
  std::array<laneSection, maxLaneSections> sections{};  // by section index, as in the cut
  alignas(32) double gain[laneCount] = {};              // the main cut's input gain
};

// One run of frames. The cuts keep their states: a kernel loads them at the start of the run and
// stores them at its end.
struct laneRun {
  const std::array<laneStage, 2>* design;
  // By stage and lane: the lane's cut, its sections (all of them, since a blow-up resets them all).
  std::array<std::array<nuvrel::biquad::Section*, laneCount>, 2> cuts;
  size_t cutSections;
  alignas(32) double dry[laneCount];
  alignas(32) double wet[laneCount];
  alignas(32) double sign[laneCount];  // +1 on the low lanes, the order's sign on the high lanes
  const float* in[2];
  float* out[2];
  size_t frames;
};

using laneKernel = void (*)(laneRun& run);

// The kernel of an order (0 .. maxLaneOrder) and wiring on a vector path, or none for the scalar
// path, another order or a path this CPU does not run.
laneKernel laneKernelFor(audioPath path, laneWiring wiring, int order);

// A blow-up (or NaN) in the lanes of `mask` (bit i: lane i) at the end of a stage resets every
// section of those lanes' cuts, as the scalar cut's guard does. Out of line: it is the rare path.
void resetLanes(laneRun& run, int stage, unsigned mask);

// The kernel tables of the two vector paths, each in its own translation unit.
laneKernel sse2Kernel(laneWiring wiring, int order);
laneKernel avx2Kernel(laneWiring wiring, int order);

}  // namespace tarnwick
