#pragma once
// How one plug-in class meets LV2 hosts: its URI, the plug-in behind it, its ports and the picture
// it may show in a host's mixer strip. The ports come in one fixed order: the audio inputs (the
// channels of the first input bus), the audio outputs (those of the first output bus), then one
// control input per listed parameter, which holds the parameter's plain value.
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/param/param.h"
#include "framework/plugin/contract.h"
#include "lv2/inlinedisplay/inlinedisplay.h"

namespace nuvrel::lv2 {

struct AudioPort {
  std::string symbol;
  std::string name;
};

struct ControlPort {
  uint32_t parameter;  // the runtime's parameter ID
  std::string symbol;  // the port's name is the parameter's
};

// The normalized value a control port's plain value stands for, the road a host value takes in
// every format; none for a value that is no number, which changes nothing. [any thread]
inline std::optional<double> PortNormalized(const param::Parameter& p, float plain) {
  if (!std::isfinite(plain)) return std::nullopt;
  return p.Normalize(double(plain));
}

// The picture of one instance that a host shows in its mixer strip (the inline display).
class InlineDisplay {
 public:
  virtual ~InlineDisplay() = default;
  // [UI thread] While runs go on: the picture, at most maxWidth wide and maxHeight high, in a
  // buffer of the display's that holds it until the next call; none (no data) shows nothing.
  virtual InlineDisplaySurface Render(uint32_t maxWidth, uint32_t maxHeight) = 0;
  // [audio thread] After a run of frames: whether to tell the host that the picture changed.
  // Allocates nothing, takes no lock and makes no system call.
  virtual bool Due(uint32_t frames) = 0;
};

// [instantiation] The display of an instance's processor, which runs at rate.
using InlineDisplayMaker = std::function<std::unique_ptr<InlineDisplay>(plugin::Processor& p, double rate)>;

struct Class {
  std::string uri;
  std::shared_ptr<plugin::Plugin> plugin;
  std::vector<AudioPort> inputs;
  std::vector<AudioPort> outputs;
  std::vector<ControlPort> controls;
  InlineDisplayMaker inlineDisplay;  // none: the class shows no picture

  uint32_t AudioPortCount() const { return uint32_t(inputs.size() + outputs.size()); }
  // The one key the instance's state is saved under.
  std::string StateKey() const { return uri + "#state"; }
};

}  // namespace nuvrel::lv2
