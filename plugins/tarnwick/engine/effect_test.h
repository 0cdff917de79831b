#pragma once
// What tests and benchmarks that drive a processor without the bridge need of it: a processor as
// the module creates one, and a host's value delivered the way the bridge delivers it.
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "framework/plugin/contract.h"
#include "plugins/tarnwick/engine/processor.h"

namespace tarnwick {

// automated: the value came with a process call rather than from the controller.
inline void hostSets(nuvrel::plugin::Processor& p, uint32_t id, double normalized, bool automated = false) {
  nuvrel::param::Parameter* parameter = p.GetParameters().Get(id);
  if (parameter == nullptr) return;
  const double previous = parameter->GetNormalized();
  parameter->SetNormalized(normalized);
  const double stored = parameter->GetNormalized();
  if (automated) {
    dynamic_cast<nuvrel::plugin::AutomationParameterProcessor&>(p).AutomationParameterChanged(id, stored, previous);
  } else {
    dynamic_cast<nuvrel::plugin::ControllerParameterProcessor&>(p).ControllerParameterChanged(id, stored, previous);
  }
}

using stereo = std::array<std::vector<float>, 2>;

// Uniform noise on both channels, the same for the same seed.
inline stereo noise(size_t n, uint32_t seed, float amplitude = 1) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> d(-amplitude, amplitude);
  stereo s{std::vector<float>(n), std::vector<float>(n)};
  for (auto& ch : s)
    for (float& v : ch) v = d(gen);
  return s;
}

// A processor as the module creates it for a host: defaults, and Feldspan's initial edited bits.
struct fresh {
  explicit fresh(int edition) : owner(NewPlugin(edition)->CreateProcessor()), p(&effectOf(*owner)) {}
  std::unique_ptr<nuvrel::plugin::Processor> owner;
  processor* p;
};

}  // namespace tarnwick
