#pragma once
// The effect's four-knob editor: the knob table, the value readouts under the knobs and the
// mapping from a knob's value to its travel. The skin paints with the same table and functions.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "framework/param/param.h"
#include "framework/plugin/editor.h"
#include "plugins/tarnwick/engine/view.h"
#include "ui/panelkit/panelkit.h"

namespace tarnwick {

class processor;

inline constexpr int editorWidth = 784;
inline constexpr int editorHeight = 320;
inline constexpr double valueY = 282;

// 2 to the power -2.1, the exponent taken at single precision, so that the frequency knob's
// travel matches the legacy editor's pointer exactly.
extern const double frequencyDialCurve;

struct knob {
  uint32_t id;
  const char* label;
  double x, y, r;
};

inline constexpr std::array<knob, controlCount> knobs{{
    {2, "LOW DISTORTION", 117, 158, 72},
    {0, "FREQUENCY", 306, 189, 40},
    {1, "ORDER", 475, 189, 40},
    {3, "HIGH DISTORTION", 665, 158, 72},
}};

// The order 2..16 shown for a normalized value: rounded to single precision first, then to the
// nearest whole number with halves to even.
int displayOrder(double n);

// The readout text of a value; a negative value stands for an untouched legacy control.
std::string readout(uint32_t id, const nuvrel::param::Parameter& parameter, double n);

// Dial position 0..1 of a value; frequency needs its parameter's curve.
double travel(uint32_t id, const nuvrel::param::Parameter& frequency, double n);
double travel(const processorView& p, uint32_t id, double n);

// The inverse of the frequency knob's travel, as a normalized value.
double frequencyAt(const nuvrel::param::Parameter& frequency, double t);

// The four parameters the panel binds, indexed by control ID.
class dialSource : public nuvrel::panelkit::Source {
 public:
  explicit dialSource(std::array<nuvrel::param::ParameterPtr, controlCount> params) : params(std::move(params)) {}
  nuvrel::param::ParameterPtr Get(uint32_t id) const override { return id < params.size() ? params[id] : nullptr; }

 private:
  std::array<nuvrel::param::ParameterPtr, controlCount> params;
};

// The editor's own order parameter: 14 snapping steps and typed orders, never registered with
// the host, whose order parameter is continuous.
nuvrel::param::ParameterPtr editorOrder();

// What the editor's panel binds: the processor's four parameters, with the editor's own order.
dialSource editorSource(processorView p);

nuvrel::panelkit::Layout layout(processorView p);

// The editor of an edition that has one; none otherwise, or when the panel cannot be built.
std::unique_ptr<nuvrel::plugin::EditorView> newEditor(const processor& p, nuvrel::plugin::EditorContext& ctx);

}  // namespace tarnwick
