#pragma once
// The two-band distortion effect, published as three editions of one engine.
#include <cstdint>
#include <memory>

#include "pkg/framework/plugin/contract.h"

namespace tarnwick {

// Editions, in registration order.
inline constexpr uint8_t archiveEditor = 0;         // "Tarnwick": editor, factory programs
inline constexpr uint8_t retainedHostControls = 1;  // "Tarnwick (Host Controls)": programs, no editor
inline constexpr uint8_t feldspanZIP = 2;           // "Feldspan": legacy filters and edited bits

// The plug-in type the module registers once per edition.
class tarnwick : public nuvrel::plugin::Plugin {
 public:
  explicit tarnwick(uint8_t edition) : edition(edition) {}
  // Editions 0 and 1 get a program-carrying processor, edition 2 the bare one.
  std::unique_ptr<nuvrel::plugin::Processor> CreateProcessor() override;
  nuvrel::plugin::Info GetInfo() override;

  uint8_t edition;
};

// The plug-in for edition 0, 1 or 2. Any other edition is a programming error and faults.
std::shared_ptr<nuvrel::plugin::Plugin> NewPlugin(int edition);

}  // namespace tarnwick
