#pragma once
// Plug-in editors as LV2 X11 UIs: a UI binary lists its classes, and each becomes one
// LV2UI_Descriptor whose UI runs the class's editor (framework/plugin/editor.h) embedded in the
// host's window, paced by the host's idle calls, with its edits written to the plug-in's control
// ports as plain values.
//
// The editor reads the values the ports hold, as the UI learns them (the host's port events and
// its own writes), through a processor of the class that takes each value the way the plug-in
// does. It works on the plug-in's own processor when the host gives the UI the instance (the
// instance-access feature), so that its gestures reach what only the processor keeps (the
// legacy edition's edited bits); otherwise on that mirror alone, and those stay the UI's.
#include <lv2/ui/ui.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/plugin/contract.h"

namespace nuvrel::lv2ui {

struct Class {
  std::string URI;        // the UI's
  std::string PluginURI;  // the plug-in it controls
  // Makes the processors, and as a plugin::EditorPlugin the editor.
  std::shared_ptr<plugin::Plugin> Plugin;
  // Control k (parameter ID k) is port FirstControlPort + k, for k below Controls.
  uint32_t FirstControlPort = 0;
  uint32_t Controls = 0;
};

// The descriptors of a UI binary, in the order of its classes.
class Descriptors {
 public:
  explicit Descriptors(std::vector<Class> classes);
  ~Descriptors();
  Descriptors(const Descriptors&) = delete;
  Descriptors& operator=(const Descriptors&) = delete;

  // [any thread] The descriptor at index, or none past the last.
  const LV2UI_Descriptor* At(uint32_t index) const;

  // A descriptor and its class; the host hands back the descriptor's address.
  struct entry;

 private:
  std::vector<Class> classes_;
  std::vector<std::unique_ptr<entry>> entries_;
};

}  // namespace nuvrel::lv2ui
