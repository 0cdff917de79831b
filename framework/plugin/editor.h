#pragma once
// The contract between a format's wrapper and an editor: what an editor implements (EditorView and
// the optional capabilities, found with dynamic_cast like the processor capabilities) and what the
// wrapper gives it (EditorContext: its instance's parameters and the host's services). Nothing
// here belongs to a format: keys arrive in the framework's own codes, and the editor embeds into
// an X11 window given by its ID.
//
// Every call in both directions runs on the host's UI thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>

#include "framework/errors/errors.h"
#include "framework/plugin/contract.h"

namespace nuvrel::plugin {

struct EditorSize {
  int32_t Width = 0;
  int32_t Height = 0;

  friend bool operator==(const EditorSize&, const EditorSize&) = default;
};

// The keys a host may hand over that type no character of their own.
enum class EditorKeyCode : uint8_t {
  None,
  Backspace,
  Tab,
  Enter,
  Escape,
  Space,
  End,
  Home,
  Left,
  Up,
  Right,
  Down,
  PageUp,
  PageDown,
  Delete,
};

// Modifier bits of an EditorKey.
inline constexpr uint8_t EditorShift = 1;
inline constexpr uint8_t EditorAlt = 2;
inline constexpr uint8_t EditorControl = 4;
inline constexpr uint8_t EditorCommand = 8;

struct EditorKey {
  char32_t Character = 0;  // what the key types, 0 for none
  EditorKeyCode Code = EditorKeyCode::None;
  uint8_t Modifiers = 0;
};

class EditorView {
 public:
  virtual ~EditorView() = default;
  // [UI thread] parent is the ID of the host's X11 window to embed into.
  virtual Error Attach(uint64_t parent) = 0;
  // [UI thread]
  virtual EditorSize InitialSize() = 0;
  // [UI thread]
  virtual void Remove() = 0;
  // [UI thread]
  virtual Error Resize(EditorSize size) = 0;
};

// Optional: keys, wheel and focus from the host. They arrive only while attached.
class EditorInput {
 public:
  virtual ~EditorInput() = default;
  // [UI thread]
  virtual void OnFocus(bool focused) = 0;
  // [UI thread] True when the editor handled the key.
  virtual bool OnKey(EditorKey key, bool down) = 0;
  // [UI thread]
  virtual bool OnWheel(float distance) = 0;
};

// Optional: the host may resize the view; the editor says which size it accepts instead.
class ResizableEditor {
 public:
  virtual ~ResizableEditor() = default;
  // [UI thread]
  virtual EditorSize ConstrainSize(EditorSize size) = 0;
};

// Optional: the host tells the editor its content scale factor.
class ScalableEditor {
 public:
  virtual ~ScalableEditor() = default;
  // [UI thread]
  virtual Error SetScaleFactor(float factor) = 0;
};

// Optional: the editor's own window, for formats whose hosts embed that window by its ID (an X11
// plug-in UI hands it over as its widget) rather than handing over a parent alone.
class EmbeddedEditor {
 public:
  virtual ~EmbeddedEditor() = default;
  // [UI thread] The ID of the editor's X11 window inside its parent, or 0 while not attached.
  virtual uint64_t WindowID() = 0;
};

// Stops a running timer; calling it again does nothing.
using TimerStop = std::function<void()>;

// What an editor has of its host: its instance's parameters, which it reads and edits through the
// same road as the host's own changes (every edit reported to the host), and the host's window
// services. A wrapper binds each operation; an unbound one answers ErrNotImplemented (or no
// parameter).
class EditorContext {
 public:
  using NormalizedFunc = std::function<std::pair<double, bool>(uint32_t id)>;
  using EditFunc = std::function<Error(uint32_t id)>;
  using PerformFunc = std::function<Error(uint32_t id, double normalized)>;
  using ResizeFunc = std::function<Error(EditorSize)>;
  using StartTimerFunc =
      std::function<errors::Result<TimerStop>(std::chrono::nanoseconds interval, std::function<void()> tick)>;
  using MarkDirtyFunc = std::function<Error()>;

  NormalizedFunc normalized;
  EditFunc beginEdit;
  PerformFunc performEdit;
  EditFunc endEdit;
  ResizeFunc resize;
  StartTimerFunc startTimer;
  MarkDirtyFunc markDirty;

  // [UI thread] (current normalized value, true), or (0, false) when there is no such parameter.
  std::pair<double, bool> Normalized(uint32_t id) const;
  // [UI thread]
  Error BeginEdit(uint32_t id) const;
  // [UI thread] The value is clamped to 0..1; NaN and infinities are refused.
  Error PerformEdit(uint32_t id, double normalized) const;
  // [UI thread]
  Error EndEdit(uint32_t id) const;
  // [UI thread] Asks the host to give the view this size. The host reports the size it applies
  // through the view's Resize.
  Error RequestResize(EditorSize size) const;
  // [UI thread] Runs tick on the host's run loop every interval (rounded up to whole
  // milliseconds) until the returned function is called or the view is removed.
  errors::Result<TimerStop> StartTimer(std::chrono::nanoseconds interval, std::function<void()> tick) const;
  // [UI thread] Asks the host to mark the document modified.
  Error MarkDirty() const;
};

}  // namespace nuvrel::plugin
