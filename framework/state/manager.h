#pragma once
// The component state a host keeps in its projects: a fixed header, the normalized value of
// every registered parameter, and an optional block of the processor's own data.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "framework/errors/errors.h"
#include "framework/param/param.h"
#include "framework/state/io.h"

namespace nuvrel::state {

extern const errors::Error ErrNilRegistry;
extern const errors::Error ErrInvalidFormat;
extern const errors::Error ErrUnsupportedVersion;
extern const errors::Error ErrNoCustomLoader;

inline constexpr size_t magicHeaderSize = 6;
inline constexpr uint32_t FormatVersion = 2;
// From this version on the custom block carries its length.
inline constexpr uint32_t customStateFramedVersion = 2;
inline constexpr uint64_t maxCustomStateSize = 64 << 20;

using CustomSaveFunc = std::function<errors::Error(Writer&)>;
using CustomLoadFunc = std::function<errors::Error(Reader&)>;

// Holds nothing between calls; one is made for each save or load.
class Manager {
 public:
  explicit Manager(param::Registry* registry) : registry(registry) {}

  void SetCustomSaveFunc(CustomSaveFunc f) { customSave = std::move(f); }
  // The loader gets a reader that ends with the custom block.
  void SetCustomLoadFunc(CustomLoadFunc f) { customLoad = std::move(f); }

  // Writes version 2. A write error ends the save; what was written stays written.
  errors::Error Save(Writer& w) const;
  // Reads version 1 or 2. The custom block is loaded before any parameter value is applied,
  // and a failure leaves every parameter as it was. A custom block without a loader still
  // applies the values and then reports ErrNoCustomLoader.
  errors::Error Load(Reader& r) const;

 private:
  errors::Error loadCustom(Reader& r, uint32_t version) const;

  param::Registry* registry;
  CustomSaveFunc customSave;
  CustomLoadFunc customLoad;
};

inline Manager NewManager(param::Registry* registry) { return Manager(registry); }

}  // namespace nuvrel::state
