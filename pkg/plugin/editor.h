#pragma once
// The interface between the plug view bridge and an editor: what an editor implements
// (EditorView and the optional capabilities, found with dynamic_cast like the processor
// capabilities) and what the bridge gives it (EditorContext with EditorParameters).
//
// Every call in both directions runs on the host's UI thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "pkg/errors/errors.h"
#include "pkg/framework/plugin/contract.h"

namespace nuvrel::plugin {

// The host's VST3 platform type string, passed on unchanged ("X11EmbedWindowID").
using EditorPlatform = std::string;

struct EditorSize {
  int32_t Width = 0;
  int32_t Height = 0;

  friend bool operator==(const EditorSize&, const EditorSize&) = default;
};

struct EditorKey {
  uint16_t Character = 0;  // the host's UTF-16 key character
  int16_t Code = 0;        // VST3 virtual key code
  int16_t Modifiers = 0;   // VST3 key modifier bits
};

class EditorView {
 public:
  virtual ~EditorView() = default;
  // [UI thread] parent is the host's window handle.
  virtual Error Attach(const EditorPlatform& platform, uintptr_t parent) = 0;
  // [UI thread]
  virtual EditorSize InitialSize() = 0;
  // [UI thread]
  virtual void Remove() = 0;
  // [UI thread]
  virtual Error Resize(EditorSize size) = 0;
  // [UI thread]
  virtual bool SupportsPlatform(const EditorPlatform& platform) = 0;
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

// The parameters of the editor's instance, as an editor reads and edits them. Edits go through
// the same path as the host's own setParamNormalized and are reported to the host.
class EditorParameters {
 public:
  EditorParameters() = default;
  // The instance registered under handle; an instance that is gone reads as absent.
  explicit EditorParameters(uint64_t instance) : instance(instance) {}

  // [UI thread] (current normalized value, true), or (0, false) when the instance or parameter is absent.
  std::pair<double, bool> Normalized(uint32_t id) const;
  // [UI thread]
  Error BeginEdit(uint32_t id) const;
  // [UI thread] The value is clamped to 0..1; NaN and infinities are refused.
  Error PerformEdit(uint32_t id, double normalized) const;
  // [UI thread]
  Error EndEdit(uint32_t id) const;

 private:
  uint64_t instance = 0;
};

// Stops a running timer; calling it again does nothing.
using TimerStop = std::function<void()>;

class EditorContext {
 public:
  using ResizeFunc = std::function<Error(EditorSize)>;
  using StartTimerFunc =
      std::function<errors::Result<TimerStop>(std::chrono::nanoseconds interval, std::function<void()> tick)>;
  using MarkDirtyFunc = std::function<Error()>;

  EditorParameters Parameters;
  // The bridge binds these; a context with one unbound answers ErrNotImplemented for it.
  ResizeFunc resize;
  StartTimerFunc startTimer;
  MarkDirtyFunc markDirty;

  // [UI thread] Asks the host to give the view this size. The host reports the size it applies through the
  // view's Resize.
  Error RequestResize(EditorSize size) const;
  // [UI thread] Runs tick on the host's run loop every interval (rounded up to whole milliseconds) until
  // the returned function is called or the view is removed.
  errors::Result<TimerStop> StartTimer(std::chrono::nanoseconds interval, std::function<void()> tick) const;
  // [UI thread] Asks the host to mark the document modified.
  Error MarkDirty() const;
};

}  // namespace nuvrel::plugin
