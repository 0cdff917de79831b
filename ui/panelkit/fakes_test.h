#pragma once
// Stand-ins for the host's parameters and the panel's window, recording every call.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/text/text.h"
#include "ui/panelkit/panel_internal.h"

namespace nuvrel::panelkit {

class fakeParams : public editorkit::Params {
 public:
  std::map<uint32_t, double> values;
  std::vector<std::string> calls;
  bool refuseBegin = false;

  std::pair<double, bool> Normalized(uint32_t id) override {
    auto it = values.find(id);
    if (it == values.end()) return {0, false};
    return {it->second, true};
  }
  errors::Error BeginEdit(uint32_t id) override {
    if (refuseBegin) return errors::New("refused");
    calls.push_back(text::Sprintf("begin %u", id));
    return {};
  }
  errors::Error PerformEdit(uint32_t id, double v) override {
    calls.push_back(text::Sprintf("perform %u %s", id, text::FormatFloat(v).c_str()));
    values[id] = v;
    return {};
  }
  errors::Error EndEdit(uint32_t id) override {
    calls.push_back(text::Sprintf("end %u", id));
    return {};
  }
  // The calls since the last look.
  std::vector<std::string> take() {
    auto out = std::move(calls);
    calls.clear();
    return out;
  }
};

class fakeWindow : public Window {
 public:
  int invalidated = 0;
  int captures = 0;
  int releases = 0;
  int focuses = 0;
  // Whether the keyboard is held for an entry, and how often it was taken and given back.
  bool holding = false;
  int holds = 0, returns = 0;
  int clipboardRequests = 0;
  bool refuseCapture = false;
  std::vector<std::string> clipboard;

  bool Capture() override {
    captures++;
    return !refuseCapture;
  }
  void ReleaseCapture() override { releases++; }
  void Focus() override { focuses++; }
  void HoldFocus() override {
    holds++;
    holding = true;
  }
  void ReturnFocus() override {
    returns++;
    holding = false;
  }
  void Invalidate() override { invalidated++; }
  void SetClipboardText(std::string_view t) override { clipboard.emplace_back(t); }
  void RequestClipboardText() override { clipboardRequests++; }
};

class mapSource : public Source {
 public:
  std::map<uint32_t, param::ParameterPtr> params;
  param::ParameterPtr Get(uint32_t id) const override {
    auto it = params.find(id);
    return it == params.end() ? nullptr : it->second;
  }
};

inline param::ParameterPtr linearParam(uint32_t id, std::string name, double min, double max, std::string unit = "",
                                       int32_t steps = 0, double def = 0) {
  auto b = param::New(id, std::move(name));
  b.Range(min, max).Unit(std::move(unit)).Default(def);
  if (steps > 0) b.Steps(steps);
  return b.Build();
}

inline Dial dialAt(uint32_t id, double x, double y, double r, double valueY = 0) {
  Dial d;
  d.ID = id;
  d.X = x;
  d.Y = y;
  d.Radius = r;
  d.ValueY = valueY;
  return d;
}

inline native::Event pointer(native::EventKind kind, double x, double y, native::Modifiers mods = 0,
                             native::Button button = native::ButtonLeft) {
  native::Event ev;
  ev.Kind = kind;
  ev.X = x;
  ev.Y = y;
  ev.Button = button;
  ev.Mods = mods;
  ev.Clicks = 1;
  return ev;
}

inline native::Event keyDown(native::Key key, native::Modifiers mods = 0, int32_t rune = 0, uint32_t rawKey = 0) {
  native::Event ev;
  ev.Kind = native::EventKeyDown;
  ev.Key = key;
  ev.Mods = mods;
  ev.Rune = rune;
  ev.RawKey = rawKey;
  return ev;
}

inline native::Event typedRune(char32_t c) { return keyDown(native::KeyNone, 0, int32_t(c), uint32_t(c)); }

// A panel over fake parameters, attached to a fake window, with a clock the test moves.
struct rig {
  std::shared_ptr<fakeParams> params = std::make_shared<fakeParams>();
  mapSource source;
  fakeWindow window;
  std::unique_ptr<Panel> panel;
  std::chrono::steady_clock::time_point clock{std::chrono::seconds(1000)};

  void build(Layout layout) {
    auto p = New(params, source, std::move(layout));
    ASSERT_TRUE(p.has_value()) << p.error().Text();
    panel = std::move(*p);
    panel->state().now = [this] { return clock; };
    panel->Attach(&window);
  }
  panelState& s() { return panel->state(); }
  bool send(const native::Event& ev) { return panel->Event(ev); }
  void later(int ms) { clock += std::chrono::milliseconds(ms); }
};

}  // namespace nuvrel::panelkit
