#pragma once
// How one plug-in class meets LV2 hosts: its URI, the plug-in behind it and its ports. The ports
// come in one fixed order: the audio inputs (the channels of the first input bus), the audio
// outputs (those of the first output bus), then one control input per listed parameter, which
// holds the parameter's plain value.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/plugin/contract.h"

namespace nuvrel::lv2 {

struct AudioPort {
  std::string symbol;
  std::string name;
};

struct ControlPort {
  uint32_t parameter;  // the runtime's parameter ID
  std::string symbol;  // the port's name is the parameter's
};

struct Class {
  std::string uri;
  std::shared_ptr<plugin::Plugin> plugin;
  std::vector<AudioPort> inputs;
  std::vector<AudioPort> outputs;
  std::vector<ControlPort> controls;

  uint32_t AudioPortCount() const { return uint32_t(inputs.size() + outputs.size()); }
  uint32_t PortCount() const { return AudioPortCount() + uint32_t(controls.size()); }
  // The one key the instance's state is saved under.
  std::string StateKey() const { return uri + "#state"; }
};

}  // namespace nuvrel::lv2
