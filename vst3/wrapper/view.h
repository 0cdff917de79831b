#pragma once
// The view bridge: one editorViewBridge per plug view connects the binary-interface view of
// vst3/bridge/ to an editor. The view reaches its bridge, and a host timer its tick function, by a
// handle in one process-wide table; every call below runs under the fault guard.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

#include "framework/plugin/editor.h"
#include "vst3/abi/base.h"
#include "vst3/abi/controller.h"
#include "vst3/abi/view.h"

namespace nuvrel::plugin {

// The binary-interface objects sit in the library above this one, so a view hands down the
// few operations its bridge needs from them.
struct plugViewNative {
  // The frame the host set on the view (not retained), or none.
  abi::IPlugFrame* (*frame)(abi::IPlugView* view);
  // A host timer on the frame's run loop that ticks the function under tick every ms
  // milliseconds, or none when the frame has no run loop or refuses the timer.
  abi::ITimerHandler* (*startTimer)(abi::IPlugFrame* frame, uint64_t tick, uint64_t ms);
  void (*stopTimer)(abi::ITimerHandler* timer);
};

enum editorAttachment : uint8_t {
  editorDetached = 0,
  editorAttaching = 1,
  editorAttached = 2,
  editorRemoving = 3,
};

struct editorTimer {
  std::function<void()> stop;
};

// The one platform type the editors embed into: an X11 window given by its ID.
inline constexpr std::string_view x11Platform = "X11EmbedWindowID";

// A host's VST3 key (UTF-16 character, virtual key code, modifier bits) in the editor's terms.
EditorKey editorKey(char16_t character, int16_t code, int16_t modifiers);

// A ViewRect as a size, when both sides fit in 32 bits.
std::optional<EditorSize> rectSize(const abi::ViewRect& r);
// The size placed at at's left and top, when both sides are >= 1 and the edges fit in 32 bits.
std::optional<abi::ViewRect> placeSize(const abi::ViewRect& at, EditorSize size);
// Whole milliseconds, rounded up.
uint64_t timerMilliseconds(std::chrono::nanoseconds interval);

struct editorViewBridge {
  // Declared before view: the editor may keep a reference to it until it is destroyed.
  EditorContext context;
  std::unique_ptr<EditorView> view;
  // Handed over by the view's final release and let go only after the editor, which may use
  // the instance's processor until its end, even when a call still running holds the bridge.
  abi::IEditController* owner = nullptr;
  abi::IPlugView* native = nullptr;
  const plugViewNative* ops = nullptr;
  abi::ViewRect rect{};
  editorAttachment attachment = editorDetached;
  std::set<std::shared_ptr<editorTimer>> timers;

  ~editorViewBridge();
  bool attach(std::string_view platform, uintptr_t parent);
  bool remove();
  Error requestResize(EditorSize size);
  errors::Result<TimerStop> startTimer(std::chrono::nanoseconds interval, std::function<void()> tick,
                                       std::weak_ptr<editorViewBridge> self);
  void stopTimers();
};

// The bridge handle for a new view of the instance, or 0 when it has no editor. Sets *scalable
// to 1 when the editor is a ScalableEditor.
uint64_t EditControllerCreateView(uint64_t component, abi::IPlugView* native, uint8_t* scalable,
                                  const plugViewNative& ops);
abi::tresult PlugViewSupportsPlatform(uint64_t view, abi::FIDString type);
abi::tresult PlugViewAttach(uint64_t view, void* parent, abi::FIDString type);
abi::tresult PlugViewRemove(uint64_t view);
abi::tresult PlugViewWheel(uint64_t view, float distance);
abi::tresult PlugViewKey(uint64_t view, char16_t key, int16_t code, int16_t modifiers, bool down);
abi::tresult PlugViewGetSize(uint64_t view, abi::ViewRect* rect);
abi::tresult PlugViewResize(uint64_t view, abi::ViewRect* rect);
abi::tresult PlugViewFocus(uint64_t view, bool focused);
abi::tresult PlugViewCanResize(uint64_t view);
abi::tresult PlugViewConstrainSize(uint64_t view, abi::ViewRect* rect);
abi::tresult PlugViewScale(uint64_t view, float factor);
// The view's final release: removes an attached editor and deletes the bridge's handle. The
// view's reference on owner is released once the bridge and its editor are gone.
void PlugViewDestroy(uint64_t view, abi::IEditController* owner);
void PlugViewTimerTick(uint64_t tick);

}  // namespace nuvrel::plugin
