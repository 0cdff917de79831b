#pragma once
// The process-wide table of live instances, indexed by handle. Handles count up from 1 and are
// never reused, so a stale handle finds nothing instead of another instance.
#include <cstdint>
#include <memory>

namespace nuvrel::plugin {

struct componentWrapper;

uint64_t registerComponent(std::shared_ptr<componentWrapper> wrapper);
// The wrapper that was registered under handle, now removed; none for an unknown handle.
std::shared_ptr<componentWrapper> unregisterComponent(uint64_t handle);
// Lock-free and allocation-free: safe on the audio thread. The host keeps the instance alive
// for the duration of its call, so the raw pointer stays valid while the call runs.
componentWrapper* getComponent(uint64_t handle);

}  // namespace nuvrel::plugin
