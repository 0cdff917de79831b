#pragma once
// The product bundle as a host meets it: its three classes, instances in the states a host puts
// them in, and renders of known signals through them.
#include <cmath>
#include <numbers>
#include <vector>

#include "tests/vst3/host_fixture.h"

namespace nuvrel::hosttest {

struct Edition {
  int number;
  const char* name;
  bool programs;  // a factory program list and the program-change parameter 4
};

inline constexpr Edition editions[] = {
    {0, "Tarnwick", true},
    {1, "Tarnwick (Host Controls)", true},
    {2, "Feldspan", false},
};

inline constexpr sv::ParamID programID = 4;
inline constexpr sb::int32 controlCount = 4;

class ProductTest : public BundleTest<productBundle> {
 protected:

  static rh::Instance create(const Edition& e) { return BundleTest::create(e.name); }
  // Initialized and set up, but neither active nor processing: program selections apply at once.
  static rh::Instance prepared(const Edition& e, sb::int32 block = 512, double rate = 48000,
                               sb::FUnknown* context = nullptr) {
    rh::Instance i = create(e);
    if (!i.component) return i;
    EXPECT_EQ(i.component->initialize(context), sb::kResultOk) << e.name;
    sv::ProcessSetup setup{sv::kRealtime, sv::kSample32, block, rate};
    EXPECT_EQ(i.processor->setupProcessing(setup), sb::kResultOk) << e.name;
    return i;
  }
  // Active and processing after prepared.
  static void run(rh::Instance& i) {
    ASSERT_EQ(i.component->setActive(true), sb::kResultOk);
    ASSERT_EQ(i.processor->setProcessing(true), sb::kResultOk);
  }
  static rh::Instance started(const Edition& e, sb::int32 block = 512, double rate = 48000) {
    return BundleTest::started(e.name, block, rate);
  }

  // Every parameter's normalized value, in registry order.
  static std::vector<double> values(rh::Instance& i) {
    std::vector<double> v;
    const sb::int32 n = i.ParameterCount();
    for (sb::int32 k = 0; k < n; ++k) {
      auto info = i.ParameterInfo(k);
      v.push_back(info ? i.controller->getParamNormalized(info->id) : std::nan(""));
    }
    return v;
  }

};

// A sine on both input channels, continuing at sample `start` of the signal.
inline void fillSine(rh::ProcessBuffers& b, double amplitude, double hz, double rate, sb::int64 start = 0) {
  for (size_t ch = 0; ch < 2; ++ch) {
    auto& in = b.InputChannel(ch);
    for (size_t s = 0; s < in.size(); ++s) {
      const double t = double(start + sb::int64(s)) / rate;
      in[s] = float(amplitude * std::sin(2 * std::numbers::pi * hz * t + double(ch)));
    }
  }
}

inline bool finiteOutputs(rh::ProcessBuffers& b) {
  for (size_t ch = 0; ch < 2; ++ch) {
    for (float x : b.OutputChannel(ch)) {
      if (!std::isfinite(x)) return false;
    }
  }
  return true;
}

// Left and right outputs, one after the other.
inline std::vector<float> outputs(rh::ProcessBuffers& b) {
  std::vector<float> out = b.OutputChannel(0);
  out.insert(out.end(), b.OutputChannel(1).begin(), b.OutputChannel(1).end());
  return out;
}

}  // namespace nuvrel::hosttest
