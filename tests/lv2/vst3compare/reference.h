#pragma once
// The VST3 build as the reference the LV2 build is held to: the same signal through the same class
// of Tarnwick.vst3, loaded by the reference host, with every plain value P given as the class's
// own Normalize(P) at its sample, as a VST3 host automates it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "tests/lv2/classes.h"
#include "tests/lv2/host.h"
#include "tools/vst3host/refhost.h"

namespace nuvrel::lv2test {

namespace rh = nuvrel::refhost;
namespace sb = Steinberg;
namespace sv = Steinberg::Vst;

inline void PrintTo(const Edition& e, std::ostream* os) { *os << e.label; }

// The parameter ID behind each control port.
inline sv::ParamID parameterOf(const char* symbol) {
  for (sv::ParamID id = 0; id < std::size(controlSymbols); ++id)
    if (std::strcmp(controlSymbols[id], symbol) == 0) return id;
  ADD_FAILURE() << "no parameter for " << symbol;
  return 0;
}

inline constexpr sv::ParamID programParameter = 4;

// A program chosen on the controller before the block that starts at its frame.
struct ProgramSwitch {
  size_t frame;
  int index;
};

inline rh::Module& vst3Module() {
  static std::unique_ptr<rh::Module> module = [] {
    auto m = rh::Module::Load(rh::BundleBinary(NUVREL_VST3_BUNDLE));
    if (!m) throw std::runtime_error(m.error().Text());
    return std::move(*m);
  }();
  return *module;
}

// The signal through the class in blocks of `block`, each point at its sample as Normalize(P)
// (a point that is no number is left out: a VST3 host has no such value to send).
inline Signal RenderVST3(const Edition& e, const Signal& in, std::span<const Point> points, double rate,
                         std::span<const ProgramSwitch> programs = {}, sb::int32 block = 512) {
  auto created = vst3Module().CreateInstance(e.className);
  if (!created) throw std::runtime_error(created.error().Text());
  rh::Instance i = std::move(*created);
  if (auto err = i.Start(rate, block)) throw std::runtime_error(err.Text());
  const size_t frames = in.Frames();
  Signal out{std::vector<float>(frames), std::vector<float>(frames)};
  rh::ProcessBuffers b(block);
  size_t p = 0, q = 0;
  for (size_t at = 0; at < frames; at += size_t(block)) {
    const sb::int32 n = sb::int32(std::min(frames - at, size_t(block)));
    for (; q < programs.size() && programs[q].frame <= at; ++q) {
      EXPECT_EQ(programs[q].frame, at) << "program switches fall on block starts";
      i.controller->setParamNormalized(programParameter, programs[q].index / 2.0);
    }
    b.SetNumSamples(n);
    b.InputChanges().Clear();
    for (; p < points.size() && points[p].frame < at + size_t(n); ++p) {
      if (std::isnan(points[p].value)) continue;
      const sv::ParamID id = parameterOf(points[p].symbol);
      b.InputChanges().Add(id, sb::int32(points[p].frame - at),
                           i.controller->plainParamToNormalized(id, double(points[p].value)));
    }
    std::copy_n(in.left.begin() + long(at), n, b.Input(0));
    std::copy_n(in.right.begin() + long(at), n, b.Input(1));
    if (i.Process(b) != sb::kResultOk) throw std::runtime_error("VST3 process refused");
    std::copy_n(b.Output(0), n, out.left.begin() + long(at));
    std::copy_n(b.Output(1), n, out.right.begin() + long(at));
  }
  i.Stop();
  i.Terminate();
  return out;
}

}  // namespace nuvrel::lv2test
