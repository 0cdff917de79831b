#include "plugins/tarnwick/editor/editor.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "framework/text/text.h"
#include "plugins/tarnwick/editor/skin.h"
#include "plugins/tarnwick/engine/processor.h"

namespace tarnwick {

namespace panelkit = nuvrel::panelkit;
namespace param = nuvrel::param;
namespace plugin = nuvrel::plugin;
namespace text = nuvrel::text;

const double frequencyDialCurve = std::pow(2.0, static_cast<double>(-2.1f));

int displayOrder(double n) {
  // nearbyint follows the default rounding mode, which rounds halves to even.
  return static_cast<int>(std::nearbyint(roundToFloat(2 + 14 * n)));
}

std::string readout(uint32_t id, const param::Parameter& parameter, double n) {
  switch (id) {
    case frequencyID: {
      if (n < 0) return "0 Hz";
      const double f = parameter.Denormalize(n);
      if (f >= 999.5) return text::Sprintf("%.2f kHz", f / 1000);
      return text::Sprintf("%.0f Hz", f);
    }
    case orderID:
      if (n < 0) return "0";
      return text::Sprintf("%d", displayOrder(n));
    default: {
      if (n < 0) return "OFF";
      // Adding zero turns a host's -0.0 into 0, which would otherwise print as "-0%".
      std::string s = text::Sprintf("%.1f", 100 * n + 0.0);
      if (s.size() >= 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
      return s + "%";
    }
  }
}

double travel(uint32_t id, const param::Parameter& frequency, double n) {
  n = std::clamp(n, 0.0, 1.0);
  switch (id) {
    case frequencyID: {
      const double f = frequency.Denormalize(n);
      return std::pow(std::max(0.0, (f - minFrequency) / (maxFrequency - minFrequency)), frequencyDialCurve);
    }
    case orderID:
      return (displayOrder(n) - minOrder) / double(maxOrder - minOrder);
    default:
      return n;
  }
}

double travel(const processorView& p, uint32_t id, double n) { return travel(id, p.Control(frequencyID), n); }

double frequencyAt(const param::Parameter& frequency, double t) {
  const double t01 = std::clamp(t, 0.0, 1.0);
  return frequency.Normalize(std::pow(t01, 1 / frequencyDialCurve) * (maxFrequency - minFrequency) + minFrequency);
}

param::ParameterPtr editorOrder() {
  auto [order, err] = param::New(orderID, "Order")
                          .ShortName("Order")
                          .AddFlags(param::CanAutomate)
                          .Range(minOrder, maxOrder)
                          .Default(minOrder)
                          .Steps(maxOrder - minOrder)
                          .TryBuild();
  if (err) nuvrel::errors::Panic(nuvrel::errors::Wrap("tarnwick: editor order", err));
  return order;
}

panelkit::Layout layout(processorView p) {
  panelkit::Layout l;
  l.Title = p.Edition().title;
  l.Width = editorWidth;
  l.Height = editorHeight;
  l.Skin = std::make_shared<mountain>(p);
  for (const knob& k : knobs) {
    panelkit::Dial d;
    d.ID = k.id;
    d.X = k.x;
    d.Y = k.y;
    d.Radius = k.r;
    d.ValueY = valueY;
    const uint32_t id = k.id;
    d.Format = [p, id](double v) { return readout(id, p.Control(id), v); };
    if (p.Edition().editedBits) {
      // An untouched control resting at 0 reads as -1, so it shows the legacy "0" texts.
      d.Value = [p, id](double n) {
        if (n != 0) return n;
        return p.Touched(id) ? 0.0 : -1.0;
      };
    }
    if (id == frequencyID) {
      d.Place = [p](double v) { return travel(p, frequencyID, v); };
      d.At = [p](double t) { return frequencyAt(p.Control(frequencyID), t); };
    }
    l.Controls.push_back(std::move(d));
  }
  return l;
}

namespace {

// The user's gestures count as touching a control even when they leave the value it had (a
// reset to the default), which host changes of the same value do not.
class touchingParams final : public nuvrel::editorkit::Params {
 public:
  touchingParams(const plugin::EditorContext& host, const processor& owner) : host(host), owner(owner) {}
  // [UI thread]
  std::pair<double, bool> Normalized(uint32_t id) override { return host.Normalized(id); }
  nuvrel::errors::Error BeginEdit(uint32_t id) override { return host.BeginEdit(id); }
  nuvrel::errors::Error PerformEdit(uint32_t id, double v) override {
    nuvrel::errors::Error err = host.PerformEdit(id, v);
    if (!err) owner.markEdited(id);
    return err;
  }
  nuvrel::errors::Error EndEdit(uint32_t id) override { return host.EndEdit(id); }

 private:
  const plugin::EditorContext& host;
  const processor& owner;
};

}  // namespace

dialSource editorSource(processorView p) {
  std::array<param::ParameterPtr, controlCount> params;
  for (uint32_t id = 0; id < params.size(); id++) params[id] = p.Bound(id);
  params[orderID] = editorOrder();
  return dialSource(std::move(params));
}

std::unique_ptr<plugin::EditorView> newEditor(const processor& p, plugin::EditorContext& ctx) {
  if (!p.ed.editor) return nullptr;
  const processorView view(p);
  return panelkit::NewEditor(ctx, std::make_shared<touchingParams>(ctx, p), editorSource(view),
                             layout(view));
}

}  // namespace tarnwick
