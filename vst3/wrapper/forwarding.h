#pragma once
// The shared shape of every forwarding call: find the instance, run the operation under the
// fault guard, answer `missing` without an instance and `fault` after a fault.
#include "framework/plugin/guard.h"
#include "vst3/wrapper/component.h"
#include "vst3/wrapper/instances.h"

namespace nuvrel::plugin {

inline componentImpl* findInstance(uint64_t h) {
  componentWrapper* w = getComponent(h);
  return w ? w->component.get() : nullptr;
}

inline abi::tresult result(const Error& err) { return err ? abi::kResultFalse : abi::kResultOk; }

template <class R, class F>
R forward(const char* label, uint64_t h, R missing, R fault, F&& op) noexcept {
  return Guard<R>(label, fault, [&]() -> R {
    componentImpl* c = findInstance(h);
    if (!c) return missing;
    return op(*c);
  });
}

}  // namespace nuvrel::plugin
