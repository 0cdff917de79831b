#pragma once
// The two-band distortion effect, published as three editions of one engine.
#include <memory>

#include "framework/plugin/contract.h"
#include "plugins/tarnwick/engine/edition.h"

namespace tarnwick {

// The plug-in type the module registers once per edition.
class tarnwick : public nuvrel::plugin::Plugin {
 public:
  explicit tarnwick(const edition& e) : ed(e) {}
  // [main thread] Editions with programs get a program-carrying processor, the others the bare one.
  std::unique_ptr<nuvrel::plugin::Processor> CreateProcessor() override;
  // [main thread]
  nuvrel::plugin::Info GetInfo() override;

  const edition& ed;
};

// The plug-in for edition 0, 1 or 2. Any other edition is a programming error and faults.
std::shared_ptr<nuvrel::plugin::Plugin> NewPlugin(int edition);

}  // namespace tarnwick
