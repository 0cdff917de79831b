#pragma once
// A panel of parameter-bound dials: built from a declarative Layout, painted by a Skin with a
// text-entry overlay of its own, driven by native events, and run as an editor by NewEditor.
//
// Coordinates are logical panel units (the Layout's Width and Height); values are normalized
// parameter values in 0..1 unless a hook says otherwise. Everything runs on the host's UI thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "framework/errors/errors.h"
#include "framework/param/param.h"
#include "framework/plugin/editor.h"
#include "ui/editorkit/editorkit.h"
#include "ui/native/event.h"
#include "ui/raster/image.h"

namespace nuvrel::panelkit {

// What a skin learns about one widget; one per widget, in widget order.
struct State {
  uint32_t ID = 0;
  double Value = 0;  // after the Value hook; may lie outside 0..1
  std::string Text;  // display text of Value
  bool Focused = false;
  bool Disabled = false;
  bool Typing = false;  // a text entry is open on the widget
  bool Pressed = false;  // always false for dials
  bool operator==(const State&) const = default;
};

// Paints the whole panel.
class Skin {
 public:
  virtual ~Skin() = default;
  // [UI thread] img is the frame at `scale` pixels per logical unit.
  virtual void Paint(raster::Image& img, double scale, const std::vector<State>& states) = 0;
  // [UI thread] True when the skin animates and wants a repaint.
  virtual bool Tick() = 0;
};

// The parameters control IDs refer to.
class Source {
 public:
  virtual ~Source() = default;
  // [UI thread] None when the ID is unknown.
  virtual param::ParameterPtr Get(uint32_t id) const = 0;
};

// What the panel needs from whatever hosts it.
class Window {
 public:
  virtual ~Window() = default;
  // [UI thread] True when the pointer is now captured.
  virtual bool Capture() = 0;
  // [UI thread]
  virtual void ReleaseCapture() = 0;
  // [UI thread]
  virtual void Focus() = 0;
  // [UI thread] A text entry opened: every key should come to the panel itself, none to the
  // host's own key bindings, until ReturnFocus.
  virtual void HoldFocus() = 0;
  // [UI thread] The entry closed: the keyboard goes back where it came from.
  virtual void ReturnFocus() = 0;
  // [UI thread]
  virtual void Invalidate() = 0;
  // [UI thread]
  virtual void SetClipboardText(std::string_view text) = 0;
  // [UI thread] The answer arrives later as an EventClipboard.
  virtual void RequestClipboardText() = 0;
};

// An optional raw event handler that sees events before the widgets.
class InputHandler {
 public:
  virtual ~InputHandler() = default;
  // [UI thread]
  virtual void Cancel() = 0;
  // [UI thread] True when it used the event.
  virtual bool Event(Window& win, const native::Event& ev) = 0;
};

// The part every control description shares.
struct Common {
  uint32_t ID = 0;
  std::string Label;
  // [UI thread] Present and false: the widget takes no hits, focus or keys.
  std::function<bool()> Enabled;
  // [UI thread] Stored normalized value to the value the widget works with and shows.
  std::function<double(double normalized)> Value;
  // [UI thread] Replaces the parameter's own display text.
  std::function<std::string(double value)> Format;
  // [UI thread] Typed text to a plain value; replaces the toolkit's own parsing.
  std::function<std::optional<double>(const std::string& text)> Parse;
  // [UI thread] Present: value changes go here instead of to the host.
  std::function<void(double normalized)> Edit;
  // A parameter owned by the editor, read and written directly without host edits.
  param::ParameterPtr Local;
  // Non-zero: snap to this step of the parameter's plain range.
  double Step = 0;
};

inline constexpr double dialRadius = 24;

// A rotary control.
struct Dial : Common {
  double X = 0, Y = 0;  // centre
  double Radius = 0;    // 0: dialRadius
  double ValueY = 0;    // centre line of the value field; 0: Y + radius + 14
  // [UI thread] Value (0..1) to dial position (0..1) and back; both or neither.
  std::function<double(double value)> Place;
  // [UI thread]
  std::function<double(double position)> At;
  std::string Low, High;
};

using Control = std::variant<Dial>;

struct Layout {
  std::string Title;
  intptr_t Width = 0;
  intptr_t Height = 0;
  std::vector<Control> Controls;  // also the widget, focus and skin-state order
  std::shared_ptr<panelkit::Skin> Skin;
  std::shared_ptr<InputHandler> Input;
  // [UI thread]
  std::function<void()> OnAttach;
  // [UI thread]
  std::function<void()> OnDetach;
  // [UI thread] A left press that hits no widget; true when it used the press.
  std::function<bool(double x, double y)> BackgroundPress;
};

struct panelState;

// A live panel: widgets bound to parameters, built detached.
class Panel {
 public:
  ~Panel();
  Panel(const Panel&) = delete;
  Panel& operator=(const Panel&) = delete;

  // [UI thread] The window must outlive the attachment.
  void Attach(Window* win);
  // [UI thread]
  void Detach();
  // [UI thread] True when the panel used the event. Positions are in logical units.
  bool Event(const native::Event& ev);
  // [UI thread] Invalidates the window when the panel looks different from its last paint.
  void Tick();
  // [UI thread]
  void Paint(raster::Image& img, double scale);

  const Layout& GetLayout() const;
  panelState& state() { return *s_; }

  explicit Panel(std::unique_ptr<panelState> s);

 private:
  std::unique_ptr<panelState> s_;
};

// Builds a detached panel whose host edits go to params. Fails with the first control that
// has no parameter, a Step that does not divide its range, or a dial with only one of Place
// and At.
errors::Result<std::unique_ptr<Panel>> New(std::shared_ptr<editorkit::Params> params, const Source& source,
                                           Layout layout);

// Runs a panel as an editor kit view; none without a panel. ctx must outlive the view.
std::unique_ptr<plugin::EditorView> NewView(plugin::EditorContext& ctx, std::unique_ptr<Panel> panel);

// The editor for an effect's CreateEditor: builds a panel over the context's parameters and
// runs it in an editor kit view. A layout that does not build is logged and gives no editor.
std::unique_ptr<plugin::EditorView> NewEditor(plugin::EditorContext& ctx, const Source& source, Layout layout);
// The same with the panel's host edits going through params (wrapping the context's own).
std::unique_ptr<plugin::EditorView> NewEditor(plugin::EditorContext& ctx, std::shared_ptr<editorkit::Params> params,
                                              const Source& source, Layout layout);

}  // namespace nuvrel::panelkit
