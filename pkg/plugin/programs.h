#pragma once
// The factory program list of a processor that offers programs: the program-change parameter,
// the names the host sees, and the selection word shared by the main and audio threads.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pkg/framework/param/param.h"
#include "pkg/framework/plugin/contract.h"
#include "pkg/framework/process/context.h"

namespace nuvrel::plugin {

inline constexpr int32_t programsRunning = int32_t(0x80000000u);

struct factoryPrograms {
  using nameList = std::vector<std::string>;

  // The current names; replaced as a whole.
  std::atomic<const nameList*> names{nullptr};
  // Every list ever published stays alive: readers on any thread may still hold an old one.
  std::vector<std::unique_ptr<const nameList>> allNames;
  std::mutex namesMu;  // serializes publishers only
  std::function<void()> refresh;
  FactoryProgramList list;
  param::Parameter* parameter = nullptr;
  std::function<void(int32_t)> apply;
  std::atomic<int32_t> selection{0};
  // Tells the host that a switch on the main thread moved values under it.
  std::function<void()> announceMoved;

  uint32_t parameterID() const { return list.ParameterID; }
  int32_t count() const { return int32_t(list.Names.size()); }
  // The name at index, "Unknown" when the current list is shorter.
  std::string name(int32_t index) const;

  // No index for a non-finite value.
  std::optional<int32_t> index(double normalized) const;
  // Switches unless the program is already shown; true when it switched. moved() then lists
  // what the switch changed. Allocation-free, so the audio thread may call it.
  bool applyIndex(int32_t index);
  // Every parameter whose value the last switch changed, the program parameter included.
  std::span<param::Parameter* const> moved() const { return {movedParams.data(), movedCount}; }
  // A switch made here at once (processing stopped) is announced through announceMoved.
  Error selectFromController(double normalized);
  // At the start of a block, before any audio: apply a pending selection unless the block
  // itself carries it. True when it switched.
  bool applyPending(std::span<const process::ParameterChange> changes);
  void setRunning(bool on);
  // After a state load.
  void dropPending();

  const nameList& currentNames() const { return *names.load(std::memory_order_acquire); }
  // Publishes a copy of the names as the current list.
  void publishNames(nameList next);

  // The registry's parameters and their values before a switch, with room for all of them.
  param::Registry* registry = nullptr;
  std::vector<uint64_t> valuesBefore;
  std::vector<param::Parameter*> movedParams;
  size_t movedCount = 0;
};

struct componentWrapper;
// Keeps the names current for a processor that can change them, telling the host.
void watchNames(factoryPrograms& programs, ProgramListChangeProcessor& processor, componentWrapper& wrapper);

// Reads the provider's list, builds and registers the program-change parameter.
errors::Result<std::unique_ptr<factoryPrograms>> newFactoryPrograms(FactoryProgramProvider& provider,
                                                                     param::Registry* registry);

}  // namespace nuvrel::plugin
