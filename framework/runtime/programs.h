#pragma once
// The factory program list of a processor that offers programs: the program-change parameter,
// the names the host sees, and the switch that the main and audio threads take in turn.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framework/param/param.h"
#include "framework/plugin/contract.h"
#include "framework/process/context.h"
#include "framework/runtime/notices.h"

namespace nuvrel::runtime {

struct FactoryPrograms {
  using nameList = std::vector<std::string>;

  // The current names; replaced as a whole.
  std::atomic<const nameList*> names{nullptr};
  // Every list ever published stays alive: readers on any thread may still hold an old one.
  std::vector<std::unique_ptr<const nameList>> allNames;
  std::mutex namesMu;  // serializes publishers only
  std::function<void()> refresh;
  plugin::FactoryProgramList list;
  param::Parameter* parameter = nullptr;
  std::function<void(int32_t)> apply;
  // Held by the one thread that switches: the main thread waits for it, the audio thread never.
  std::atomic<bool> switching{false};
  // One more than the program a block's change could not switch to because the main thread was
  // switching; 0 for none. The next block switches to it before any audio.
  std::atomic<int32_t> pending{0};
  // The audio thread switched since the host was last told to read every value again.
  std::atomic<bool> unannounced{false};
  // Told that values moved under the host; on the main thread, never the audio thread.
  HostNotices* notices = nullptr;

  uint32_t parameterID() const { return list.ParameterID; }
  int32_t count() const { return int32_t(list.Names.size()); }
  // The name at index, "Unknown" when the current list is shorter.
  std::string name(int32_t index) const;

  // No index for a non-finite value.
  std::optional<int32_t> index(double normalized) const;
  // Switches unless the program is already shown; true when it switched. moved() then lists
  // what the switch changed. Allocation-free, so the audio thread may call it; only the holder
  // of `switching` does.
  bool applyIndex(int32_t index);
  // Every parameter whose value the last switch changed, the program parameter included; read
  // it while still holding `switching`.
  std::span<param::Parameter* const> moved() const { return {movedParams.data(), movedCount}; }
  // [main thread] The host chose a program through the controller: the program's values are in
  // place when this returns, processing or not, and the host is told to read them again
  // (also when the audio thread switched to this program and the host was not told yet).
  errors::Error selectFromController(double normalized);
  // [audio thread] A block's change to program index at its sample; `report` runs while the
  // switch is held, to tell the host what moved. True when it switched.
  template <class Report>
  bool applyFromBlock(int32_t index, Report&& report);
  // [audio thread] At the start of a block, before any audio: switch to a program left pending
  // unless the block brings program changes of its own, which are newer.
  template <class Report>
  bool applyPending(std::span<const process::ParameterChange> changes, Report&& report);
  // After a state load.
  void dropPending() { pending.store(0, std::memory_order_release); }

  const nameList& currentNames() const { return *names.load(std::memory_order_acquire); }
  // Publishes a copy of the names as the current list.
  void publishNames(nameList next);

  // The registry's parameters and their values before a switch, with room for all of them.
  param::Registry* registry = nullptr;
  std::vector<uint64_t> valuesBefore;
  std::vector<param::Parameter*> movedParams;
  size_t movedCount = 0;
};

template <class Report>
bool FactoryPrograms::applyFromBlock(int32_t index, Report&& report) {
  if (switching.exchange(true, std::memory_order_acquire)) {
    pending.store(index + 1, std::memory_order_release);
    return false;
  }
  const bool switched = applyIndex(index);
  if (switched) {
    report();
    unannounced.store(true, std::memory_order_release);
  }
  switching.store(false, std::memory_order_release);
  return switched;
}

template <class Report>
bool FactoryPrograms::applyPending(std::span<const process::ParameterChange> changes, Report&& report) {
  int32_t want = pending.load(std::memory_order_acquire);
  if (want == 0) return false;
  for (const process::ParameterChange& c : changes) {
    if (c.ParamID == parameterID() && index(c.Value)) {
      pending.compare_exchange_strong(want, 0, std::memory_order_acq_rel);
      return false;
    }
  }
  if (!pending.compare_exchange_strong(want, 0, std::memory_order_acq_rel)) return false;
  return applyFromBlock(want - 1, report);
}

// Keeps the names current for a processor that can change them, telling the host.
void watchNames(FactoryPrograms& programs, plugin::ProgramListChangeProcessor& processor, HostNotices& notices);

// Reads the provider's list, builds and registers the program-change parameter.
errors::Result<std::unique_ptr<FactoryPrograms>> NewFactoryPrograms(plugin::FactoryProgramProvider& provider,
                                                                    param::Registry* registry);

}  // namespace nuvrel::runtime
