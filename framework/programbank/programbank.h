#pragma once
// Program memory slots: leaving a program stores the controls' values into its slot, choosing
// one loads its slot into the controls. Selection may run on the audio thread; saving and
// loading run on the main thread and never block it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/errors/errors.h"
#include "framework/param/param.h"
#include "framework/state/io.h"

namespace nuvrel::programbank {

extern const errors::Error errInvalidState;  // "invalid program bank state"

// The block starts with these four bytes, followed by every cell as a little-endian 64-bit float.
inline constexpr uint8_t blockMagic[4] = {'P', 'B', '0', '1'};

// The initial normalized value of control `control` in slot `slot`.
using DefaultFunc = std::function<double(int32_t slot, int32_t control)>;

class Bank {
 public:
  Bank(std::vector<param::ParameterPtr> controls, int32_t count, const DefaultFunc& defaultValue);
  // Only while no other thread can reach either bank.
  Bank(Bank&& other) noexcept;
  Bank& operator=(Bank&&) = delete;
  ~Bank();

  // The program-change parameter, whose plain value names the program shown; may be null.
  void BindSelector(param::Parameter* selector);

  // Switches to program index (0 .. Count() - 1; others are ignored). Lock-free and
  // allocation-free. Call it from one thread at a time, and before the caller moves the
  // selector parameter to the new index.
  void Select(int32_t index);

  // Writes the "PB01" block of all slots as last stored.
  errors::Error Save(state::Writer& w);
  // Replaces all slots from a "PB01" block; an empty stream keeps them. Bad input changes
  // nothing and gives errInvalidState. The controls and the active program are not touched.
  errors::Error Load(state::Reader& r);

  int32_t Count() const { return count_; }
  int32_t Active() const { return active_.load(); }
  // The normalized value stored for control `control` in slot `slot`.
  double Value(int32_t slot, int32_t control) const;
  // Size in bytes of the block Save writes.
  size_t BlockSize() const { return sizeof blockMagic + 8 * cellCount(); }

 private:
  struct slotValues;
  // Keeps the published record alive while it is read; see Load.
  class readGuard;

  size_t cellCount() const { return static_cast<size_t>(count_) * controls_.size(); }
  std::unique_ptr<slotValues> newSlots() const;

  std::vector<param::ParameterPtr> controls_;
  int32_t count_ = 0;
  std::atomic<param::Parameter*> selector_{nullptr};
  std::atomic<int32_t> active_{0};
  std::atomic<slotValues*> slots_{nullptr};
  mutable std::atomic<int32_t> readers_{0};
};

// A bank of `count` slots over `controls`, every cell from defaultValue, program 0 active.
Bank New(std::vector<param::ParameterPtr> controls, int32_t count, const DefaultFunc& defaultValue);

}  // namespace nuvrel::programbank
