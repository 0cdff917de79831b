#pragma once
// Runs an editor's content (a logical size, a painter and an event handler) as the editor view
// that a format's wrapper drives: it embeds a native child window in the host's window,
// repaints from a host timer, hands pointer input over in the content's logical units and
// turns parameter gestures into paired begin and end edits.
//
// Everything here runs on the host's UI thread. Content callbacks and host calls may remove or
// re-attach the view while they run; the view notices by a generation counter.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/errors/errors.h"
#include "framework/plugin/editor.h"
#include "ui/native/event.h"
#include "ui/native/window.h"
#include "ui/raster/image.h"

namespace nuvrel::editorkit {

using plugin::EditorKey;
using plugin::EditorSize;

extern const errors::Error ErrInvalidAttachment;        // "editorkit: invalid attachment"
extern const errors::Error ErrRemovedDuringAttachment;  // "editorkit: view removed during attachment"
extern const errors::Error ErrParentDestroyed;          // "editorkit: parent destroyed during attachment"
extern const errors::Error ErrRemovedDuringTimer;       // "editorkit: view removed during timer registration"
extern const errors::Error ErrInvalidSize;              // "editorkit: invalid size"
extern const errors::Error ErrFixedSize;                // "editorkit: the editor has a fixed size"
extern const errors::Error ErrScaleRange;               // "editorkit: scale out of range"
extern const errors::Error ErrScalingUnsupported;       // "editorkit: content scaling not supported"
extern const errors::Error ErrUnknownParameter;         // "editorkit: unknown parameter"

inline constexpr std::chrono::nanoseconds defaultTick = std::chrono::milliseconds(16);
inline constexpr double defaultMinScale = 0.5;
inline constexpr double defaultMaxScale = 8;
// Events handled per tick at most, so that a flood cannot starve the host's UI thread.
inline constexpr int pumpBatch = 256;

class view;
class Kit;

// The image the content paints, with the scale from logical units to its pixels.
struct Frame {
  raster::Image RGBA;  // origin 0,0
  EditorSize Logical;  // the content's logical size at paint time
  double ScaleX = 0;   // frame pixels per logical unit
  double ScaleY = 0;
};

// What an editor must provide.
class Content {
 public:
  virtual ~Content() = default;
  // [UI thread] The design size in logical units.
  virtual EditorSize LogicalSize() = 0;
  // [UI thread]
  virtual void Paint(Frame& frame) = 0;
  // [UI thread] Pointer positions arrive in logical units. Returns whether the event was used.
  virtual bool Event(Kit& kit, const native::Event& ev) = 0;
};

// Optional content capabilities, found with dynamic_cast.
class Attacher {
 public:
  virtual ~Attacher() = default;
  // [UI thread]
  virtual void Attached(Kit& kit) = 0;
  // [UI thread]
  virtual void Detached(Kit& kit) = 0;
};

class Ticker {
 public:
  virtual ~Ticker() = default;
  // [UI thread] Once per timer tick, after the queued native events.
  virtual void Tick(Kit& kit) = 0;
};

class HostKeys {
 public:
  virtual ~HostKeys() = default;
  // [UI thread] A key the host forwards through the plug view; returns whether it was used.
  virtual bool HostKey(Kit& kit, EditorKey key, bool down) = 0;
};

// Where gestures are reported: the instance's parameters by unsigned 32-bit ID, with
// normalized 0..1 values.
class Params {
 public:
  virtual ~Params() = default;
  // [UI thread] (value, true), or (0, false) when there is no such parameter.
  virtual std::pair<double, bool> Normalized(uint32_t id) = 0;
  // [UI thread]
  virtual errors::Error BeginEdit(uint32_t id) = 0;
  // [UI thread]
  virtual errors::Error PerformEdit(uint32_t id, double normalized) = 0;
  // [UI thread]
  virtual errors::Error EndEdit(uint32_t id) = 0;
};

// The host's parameters, as the editor's context reaches them, as Params. ctx must outlive it.
class HostParams final : public Params {
 public:
  explicit HostParams(const plugin::EditorContext& ctx) : ctx_(ctx) {}
  std::pair<double, bool> Normalized(uint32_t id) override { return ctx_.Normalized(id); }
  errors::Error BeginEdit(uint32_t id) override { return ctx_.BeginEdit(id); }
  errors::Error PerformEdit(uint32_t id, double v) override { return ctx_.PerformEdit(id, v); }
  errors::Error EndEdit(uint32_t id) override { return ctx_.EndEdit(id); }

 private:
  const plugin::EditorContext& ctx_;
};

// One parameter gesture. Every successful Begin is paired with exactly one EndEdit: by End, by
// the next Begin, or by the kit when focus or the capture is lost or the view is removed (for a
// gesture registered with Kit::Track).
class ParamDrag {
 public:
  std::shared_ptr<editorkit::Params> Params;
  // The start coordinate is x when horizontal, otherwise -y.
  bool Horizontal = false;

  // Ends an open gesture first. Fails with ErrUnknownParameter, or with BeginEdit's error.
  errors::Error Begin(uint32_t id, double x, double y);
  // Clamped to 0..1; ignored when inactive or not a number.
  void Set(double normalized);
  void End();
  bool Active() const { return active; }
  uint32_t ID() const { return id; }

 private:
  uint32_t id = 0;
  bool active = false;
  double value = 0;
  double last = 0;
};

// The content's handle on its view.
class Kit {
 public:
  // The next flush repaints.
  void Invalidate();
  // Grabs the pointer; false when detached or the window is closed.
  bool Capture();
  void ReleaseCapture();
  // The native window, or none while detached.
  native::Window* Window() const;
  // The kit ends this gesture when input is interrupted; it must outlive the view or stay
  // registered only while it lives. Adding it twice keeps one entry.
  void Track(ParamDrag* drag);

 private:
  friend class view;
  explicit Kit(view* v) : v_(v) {}
  view* v_;
};

struct Options {
  std::string Title;
  native::InputMask Input = 0;
  // 0 or less: defaultTick.
  std::chrono::nanoseconds Tick{0};
  bool Scalable = false;
  // 0 or less: defaultMinScale and defaultMaxScale.
  double MinScale = 0;
  double MaxScale = 0;
  // Present: the view is resizable and this constrains the host's sizes. Absent: fixed size.
  std::function<EditorSize(EditorSize)> Constrain;
  // Paint at the window's backing size rather than its size.
  bool BackingResolution = false;
};

// The editor view over content: an EditorView, EditorInput, ScalableEditor and EmbeddedEditor,
// and a ResizableEditor exactly when options.Constrain is present. ctx must outlive the view.
std::unique_ptr<plugin::EditorView> New(const plugin::EditorContext& ctx, std::shared_ptr<Content> content,
                                        Options options);

// The size factor × logical, each side rounded half away from zero.
EditorSize scaledSize(EditorSize logical, double factor);
// A window pixel coordinate in logical units: logical × pixel / window when window > 0.
double toLogical(double pixel, int32_t logical, int32_t window);

}  // namespace nuvrel::editorkit
