#include "plugins/tarnwick/editor/offscreen.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "framework/text/text.h"
#include "plugins/tarnwick/editor/editor.h"
#include "plugins/tarnwick/engine/processor.h"
#include "ui/editorkit/editorkit.h"
#include "ui/panelkit/panelkit.h"

namespace tarnwick {

namespace editorkit = nuvrel::editorkit;
namespace errors = nuvrel::errors;
namespace native = nuvrel::native;
namespace panelkit = nuvrel::panelkit;
namespace raster = nuvrel::raster;
namespace text = nuvrel::text;

namespace {

// The processor's values as the panel reads them; an edit lands the way the editor's own edits
// do: through the host's setParamNormalized, touching the control.
class processorParams final : public editorkit::Params {
 public:
  explicit processorParams(processor& p) : p(p) {}
  std::pair<double, bool> Normalized(uint32_t id) override {
    if (id >= controlCount) return {0, false};
    return {p.controls[id]->GetNormalized(), true};
  }
  errors::Error BeginEdit(uint32_t) override { return {}; }
  errors::Error PerformEdit(uint32_t id, double normalized) override {
    if (id >= controlCount) return editorkit::ErrUnknownParameter;
    nuvrel::param::Parameter& control = *p.controls[id];
    const double previous = control.GetNormalized();
    control.SetNormalized(normalized);
    p.hostParameterChanged(id, control.GetNormalized(), previous);
    p.markEdited(id);
    return {};
  }
  errors::Error EndEdit(uint32_t) override { return {}; }

 private:
  processor& p;
};

// A window that is always there and does nothing: focus and text entry need one.
class offscreenWindow final : public panelkit::Window {
 public:
  bool Capture() override { return false; }
  void ReleaseCapture() override {}
  void Focus() override {}
  void HoldFocus() override {}
  void ReturnFocus() override {}
  void Invalidate() override {}
  void SetClipboardText(std::string_view) override {}
  void RequestClipboardText() override {}
};

native::Event key(native::Key k, char32_t rune = 0) {
  native::Event ev;
  ev.Kind = native::EventKeyDown;
  ev.Key = k;
  ev.Rune = int32_t(rune);
  return ev;
}

// Tab moves the focus through the knobs in table order, as a user would; the knob is known.
void focusKnob(panelkit::Panel& panel, uint32_t id) {
  const auto row = std::find_if(knobs.begin(), knobs.end(), [&](const knob& k) { return k.id == id; });
  for (auto k = knobs.begin(); k != row + 1; ++k) panel.Event(key(native::KeyTab));
}

}  // namespace

errors::Result<raster::Image> paintEditor(processor& p, const editorPose& pose) {
  if (!p.ed.editor) {
    return errors::Fail(errors::New("tarnwick: this edition has no editor; hosts show its parameters themselves"));
  }
  if (!(pose.scale >= editorkit::defaultMinScale && pose.scale <= editorkit::defaultMaxScale)) {
    return errors::Fail(errors::New(text::Sprintf("tarnwick: editor scale %s is outside %s..%s",
                                                  text::FormatFloat(pose.scale).c_str(),
                                                  text::FormatFloat(editorkit::defaultMinScale).c_str(),
                                                  text::FormatFloat(editorkit::defaultMaxScale).c_str())));
  }
  for (const std::optional<uint32_t>& id : {pose.focus, pose.typing}) {
    if (id && *id >= controlCount) {
      return errors::Fail(errors::New(text::Sprintf("tarnwick: the editor has no knob %u", unsigned(*id))));
    }
  }
  auto panel = panelkit::New(std::make_shared<processorParams>(p), editorSource(p), layout(p));
  if (!panel) return errors::Fail(panel.error());

  offscreenWindow window;
  (*panel)->Attach(&window);
  if (pose.focus) focusKnob(**panel, *pose.focus);
  if (pose.typing) {
    focusKnob(**panel, *pose.typing);
    (*panel)->Event(key(native::KeyEnter));
    for (size_t i = 0; i < pose.typed.size();) (*panel)->Event(key(native::KeyNone, text::NextRune(pose.typed, i)));
  }

  // The view's frame: the logical size scaled and rounded, painted at the smaller side's scale.
  const auto size = editorkit::scaledSize({editorWidth, editorHeight}, pose.scale);
  raster::Image frame = raster::NewImage(size.Width, size.Height);
  const double scale = std::min(double(size.Width) / editorWidth, double(size.Height) / editorHeight);
  (*panel)->Paint(frame, scale);
  (*panel)->Detach();
  return frame;
}

}  // namespace tarnwick
