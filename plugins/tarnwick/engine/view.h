#pragma once
// What the editor, its skin and the pictures read of a processor, without the means to change
// it: its edition, each control's parameter (value, curve and texts) and whether the user has
// touched the control.
#include <cstdint>

#include "framework/param/param.h"
#include "plugins/tarnwick/engine/edition.h"

namespace tarnwick {

class processor;

class processorView {
 public:
  // Implicit: anything that has the processor may show it.
  processorView(const processor& p) : p(&p) {}  // NOLINT(google-explicit-constructor)

  const edition& Edition() const;
  const nuvrel::param::Parameter& Control(uint32_t id) const;
  // The control's parameter, shared for a panel to bind: the panel reads it, and its edits go
  // through the host.
  nuvrel::param::ParameterPtr Bound(uint32_t id) const;
  // Whether the user has touched control id; always, for an edition without edited bits.
  bool Touched(uint32_t id) const;

 private:
  const processor* p;
};

}  // namespace tarnwick
