#pragma once
// What the bridge does with a host's value, for tests and benchmarks that drive a processor
// without it: store the value, then tell the processor what it replaced.
#include <cstdint>

#include "pkg/framework/plugin/contract.h"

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

}  // namespace tarnwick
