// The view bridge, the editor context it hands to editors, and the view's forwarding calls.
#include "vst3/wrapper/view.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <unordered_map>

#include "framework/text/text.h"
#include "vst3/wrapper/errors.h"
#include "vst3/wrapper/forwarding.h"

namespace nuvrel::plugin {

namespace {

struct tickEntry {
  std::function<void()> tick;
  // Kept alive while its tick runs, so a tick that releases the view finishes on live objects.
  std::weak_ptr<editorViewBridge> bridge;
};

// Handles count up from 1 and are never reused, so a stale handle finds nothing.
class handleTable {
 public:
  uint64_t addView(std::shared_ptr<editorViewBridge> b) {
    std::lock_guard lock(mu);
    views.emplace(++last, std::move(b));
    return last;
  }
  uint64_t addTick(std::shared_ptr<tickEntry> t) {
    std::lock_guard lock(mu);
    ticks.emplace(++last, std::move(t));
    return last;
  }
  std::shared_ptr<editorViewBridge> view(uint64_t h) {
    std::lock_guard lock(mu);
    auto it = views.find(h);
    return it == views.end() ? nullptr : it->second;
  }
  std::shared_ptr<tickEntry> tick(uint64_t h) {
    std::lock_guard lock(mu);
    auto it = ticks.find(h);
    return it == ticks.end() ? nullptr : it->second;
  }
  // The caller destroys what it takes outside the lock: destruction runs editor code.
  std::shared_ptr<editorViewBridge> takeView(uint64_t h) {
    std::lock_guard lock(mu);
    auto node = views.extract(h);
    return node ? std::move(node.mapped()) : nullptr;
  }
  std::shared_ptr<tickEntry> takeTick(uint64_t h) {
    std::lock_guard lock(mu);
    auto node = ticks.extract(h);
    return node ? std::move(node.mapped()) : nullptr;
  }

 private:
  std::mutex mu;
  uint64_t last = 0;
  std::unordered_map<uint64_t, std::shared_ptr<editorViewBridge>> views;
  std::unordered_map<uint64_t, std::shared_ptr<tickEntry>> ticks;
};

handleTable& handles() {
  static handleTable table;
  return table;
}

bool fits32(int64_t v) {
  return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

// Runs op on the view's bridge under the fault guard, holding the bridge for the whole call.
template <class F>
abi::tresult onView(const char* label, uint64_t h, F&& op) noexcept {
  return Guard<abi::tresult>(label, abi::kResultFalse, [&]() -> abi::tresult {
    std::shared_ptr<editorViewBridge> b = handles().view(h);
    if (!b) return abi::kResultFalse;
    return op(*b);
  });
}

template <class C>
C* capability(editorViewBridge& b) {
  return dynamic_cast<C*>(b.view.get());
}

}  // namespace

std::optional<EditorSize> rectSize(const abi::ViewRect& r) {
  const int64_t w = int64_t(r.right) - r.left;
  const int64_t h = int64_t(r.bottom) - r.top;
  if (!fits32(w) || !fits32(h)) return std::nullopt;
  return EditorSize{int32_t(w), int32_t(h)};
}

std::optional<abi::ViewRect> placeSize(const abi::ViewRect& at, EditorSize size) {
  if (size.Width < 1 || size.Height < 1) return std::nullopt;
  const int64_t right = int64_t(at.left) + size.Width;
  const int64_t bottom = int64_t(at.top) + size.Height;
  if (!fits32(right) || !fits32(bottom)) return std::nullopt;
  return abi::ViewRect{at.left, at.top, int32_t(right), int32_t(bottom)};
}

uint64_t timerMilliseconds(std::chrono::nanoseconds interval) {
  const auto ns = uint64_t(interval.count());
  return ns / 1000000 + (ns % 1000000 != 0 ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------
// Keys

namespace {

// VST3 key modifier bits.
constexpr int16_t vstShift = 1;
constexpr int16_t vstAlternate = 2;
constexpr int16_t vstCommand = 4;
constexpr int16_t vstControl = 8;

EditorKeyCode keyCode(int16_t code) {
  switch (code) {
    case 1: return EditorKeyCode::Backspace;
    case 2: return EditorKeyCode::Tab;
    case 4: return EditorKeyCode::Enter;
    case 6: return EditorKeyCode::Escape;
    case 7: return EditorKeyCode::Space;
    case 9: return EditorKeyCode::End;
    case 10: return EditorKeyCode::Home;
    case 11: return EditorKeyCode::Left;
    case 12: return EditorKeyCode::Up;
    case 13: return EditorKeyCode::Right;
    case 14: return EditorKeyCode::Down;
    case 15: return EditorKeyCode::PageUp;
    case 16: return EditorKeyCode::PageDown;
    case 19: return EditorKeyCode::Enter;
    case 22: return EditorKeyCode::Delete;
    default: return EditorKeyCode::None;
  }
}

// The character a key types: the host's own, or for a digit, sign or letter key that came
// without one, the one the key stands for; none for the other named keys.
char32_t keyCharacter(char16_t character, int16_t code) {
  char32_t mapped = 0;
  if (code == 0) return character;
  if (code >= 24 && code <= 33) mapped = char32_t('0' + (code - 24));
  else if (code == 35) mapped = '+';
  else if (code == 37) mapped = '-';
  else if (code == 38) mapped = '.';
  else if (code >= 128 && code <= 137) mapped = char32_t('0' + (code - 128));
  else if (code >= 145 && code <= 170) mapped = char32_t('a' + (code - 145));
  else return 0;
  return character != 0 ? char32_t(character) : mapped;
}

}  // namespace

EditorKey editorKey(char16_t character, int16_t code, int16_t modifiers) {
  EditorKey key;
  key.Character = keyCharacter(character, code);
  key.Code = keyCode(code);
  if (modifiers & vstShift) key.Modifiers |= EditorShift;
  if (modifiers & vstAlternate) key.Modifiers |= EditorAlt;
  if (modifiers & vstCommand) key.Modifiers |= EditorCommand;
  if (modifiers & vstControl) key.Modifiers |= EditorControl;
  return key;
}

// ---------------------------------------------------------------------------------------------
// The bridge

editorViewBridge::~editorViewBridge() {
  view.reset();
  if (owner) owner->lpVtbl->release(owner);
}

bool editorViewBridge::attach(std::string_view platform, uintptr_t parent) {
  if (attachment != editorDetached || platform != x11Platform) return false;
  attachment = editorAttaching;
  auto undo = [&] {
    if (attachment != editorAttaching) return;
    stopTimers();
    attachment = editorDetached;
  };
  Error err;
  try {
    err = view->Attach(uint64_t(parent));
  } catch (...) {
    undo();
    throw;
  }
  if (err) {
    undo();
    return false;
  }
  attachment = editorAttached;
  // The host dropped the view during Attach, when there was nothing yet to remove: remove now,
  // or the timers started meanwhile would keep ticking into an editor that is about to go.
  if (!native) remove();
  return true;
}

bool editorViewBridge::remove() {
  if (attachment != editorAttached) return false;
  attachment = editorRemoving;
  try {
    stopTimers();
    view->Remove();
  } catch (...) {
    attachment = editorDetached;
    throw;
  }
  attachment = editorDetached;
  return true;
}

void editorViewBridge::stopTimers() {
  while (!timers.empty()) {
    std::shared_ptr<editorTimer> t = *timers.begin();
    timers.erase(timers.begin());
    t->stop();
  }
}

Error editorViewBridge::requestResize(EditorSize size) {
  abi::IPlugView* v = native;
  if (!v) return vst3::ErrNotImplemented;
  const auto target = placeSize(rect, size);
  if (!target) return vst3::ErrInvalidArgument;
  abi::IPlugFrame* frame = ops->frame(v);
  abi::tresult r = abi::kResultFalse;
  if (frame) {
    abi::ViewRect want = *target;
    frame->lpVtbl->addRef(frame);
    v->lpVtbl->addRef(v);
    r = frame->lpVtbl->resizeView(frame, v, &want);
    frame->lpVtbl->release(frame);
    // May be the view's last reference; only locals are used from here on.
    v->lpVtbl->release(v);
  }
  if (r == abi::kResultOk) return {};
  return errors::New(text::Sprintf("host resizeView returned %d", r));
}

errors::Result<TimerStop> editorViewBridge::startTimer(std::chrono::nanoseconds interval,
                                                       std::function<void()> tick,
                                                       std::weak_ptr<editorViewBridge> self) {
  if (!tick || interval <= std::chrono::nanoseconds::zero()) return errors::Fail(vst3::ErrInvalidArgument);
  if (!native || (attachment != editorAttaching && attachment != editorAttached))
    return errors::Fail(vst3::ErrNotImplemented);
  const uint64_t ms = timerMilliseconds(interval);

  const uint64_t tickHandle = handles().addTick(std::make_shared<tickEntry>(tickEntry{std::move(tick), self}));
  abi::IPlugFrame* frame = ops->frame(native);
  abi::ITimerHandler* hostTimer = frame ? ops->startTimer(frame, tickHandle, ms) : nullptr;
  if (!hostTimer) {
    handles().takeTick(tickHandle);
    return errors::Fail(vst3::ErrNotImplemented);
  }

  auto record = std::make_shared<editorTimer>();
  record->stop = [stopHost = ops->stopTimer, hostTimer, tickHandle] {
    stopHost(hostTimer);
    handles().takeTick(tickHandle);
  };
  timers.insert(record);
  std::weak_ptr<editorTimer> weakRecord = record;
  return TimerStop([self = std::move(self), weakRecord] {
    auto b = self.lock();
    auto r = weakRecord.lock();
    if (!b || !r) return;
    auto it = b->timers.find(r);
    if (it == b->timers.end()) return;
    b->timers.erase(it);
    r->stop();
  });
}

// ---------------------------------------------------------------------------------------------
// Forwarding calls

uint64_t EditControllerCreateView(uint64_t component, abi::IPlugView* native, uint8_t* scalable,
                                  const plugViewNative& ops) {
  return Guard<uint64_t>("EditControllerCreateView", 0, [&]() -> uint64_t {
    componentWrapper* w = getComponent(component);
    if (!w || !w->component) return 0;
    auto* provider = dynamic_cast<EditorPlugin*>(w->plugin.get());
    if (!provider) return 0;

    auto b = std::make_shared<editorViewBridge>();
    b->ops = &ops;
    std::weak_ptr<editorViewBridge> self = b;
    // The instance is found again by handle for every call: one released meanwhile is absent.
    b->context.normalized = [component](uint32_t id) -> std::pair<double, bool> {
      componentImpl* c = findInstance(component);
      return c ? c->instance().Parameters().GetNormalized(id) : std::pair<double, bool>{0, false};
    };
    b->context.beginEdit = [component](uint32_t id) -> Error {
      componentImpl* c = findInstance(component);
      return c ? c->instance().BeginEdit(id) : vst3::ErrInvalidArgument;
    };
    b->context.performEdit = [component](uint32_t id, double v) -> Error {
      componentImpl* c = findInstance(component);
      return c ? c->instance().PerformEdit(id, v) : vst3::ErrInvalidArgument;
    };
    b->context.endEdit = [component](uint32_t id) -> Error {
      componentImpl* c = findInstance(component);
      return c ? c->instance().EndEdit(id) : vst3::ErrInvalidArgument;
    };
    b->context.resize = [self](EditorSize size) -> Error {
      auto live = self.lock();
      return live ? live->requestResize(size) : vst3::ErrNotImplemented;
    };
    b->context.startTimer = [self](std::chrono::nanoseconds interval,
                                   std::function<void()> tick) -> errors::Result<TimerStop> {
      auto live = self.lock();
      if (!live) return errors::Fail(vst3::ErrNotImplemented);
      return live->startTimer(interval, std::move(tick), self);
    };
    b->context.markDirty = [component]() -> Error {
      componentImpl* c = findInstance(component);
      return c ? c->instance().MarkDirty() : vst3::ErrNotImplemented;
    };

    b->view = provider->CreateEditor(w->component->processor(), b->context);
    if (!b->view) return 0;
    const auto rect = placeSize(abi::ViewRect{}, b->view->InitialSize());
    if (!rect) return 0;
    b->rect = *rect;
    if (dynamic_cast<ScalableEditor*>(b->view.get())) *scalable = 1;
    b->native = native;
    return handles().addView(std::move(b));
  });
}

abi::tresult PlugViewSupportsPlatform(uint64_t view, abi::FIDString type) {
  return onView("PlugViewSupportsPlatform", view, [&](editorViewBridge&) {
    if (!type) return abi::kResultFalse;
    return std::string_view(type) == x11Platform ? abi::kResultOk : abi::kResultFalse;
  });
}

abi::tresult PlugViewAttach(uint64_t view, void* parent, abi::FIDString type) {
  return onView("PlugViewAttach", view, [&](editorViewBridge& b) {
    if (!parent || !type) return abi::kInvalidArgument;
    return b.attach(type, reinterpret_cast<uintptr_t>(parent)) ? abi::kResultOk : abi::kResultFalse;
  });
}

abi::tresult PlugViewRemove(uint64_t view) {
  return onView("PlugViewRemove", view,
                [&](editorViewBridge& b) { return b.remove() ? abi::kResultOk : abi::kResultFalse; });
}

abi::tresult PlugViewWheel(uint64_t view, float distance) {
  return onView("PlugViewWheel", view, [&](editorViewBridge& b) {
    auto* in = capability<EditorInput>(b);
    if (b.attachment != editorAttached || !in) return abi::kResultFalse;
    return in->OnWheel(distance) ? abi::kResultOk : abi::kResultFalse;
  });
}

abi::tresult PlugViewKey(uint64_t view, char16_t key, int16_t code, int16_t modifiers, bool down) {
  return onView("PlugViewKey", view, [&](editorViewBridge& b) {
    auto* in = capability<EditorInput>(b);
    if (b.attachment != editorAttached || !in) return abi::kResultFalse;
    return in->OnKey(editorKey(key, code, modifiers), down) ? abi::kResultOk : abi::kResultFalse;
  });
}

abi::tresult PlugViewGetSize(uint64_t view, abi::ViewRect* rect) {
  return onView("PlugViewGetSize", view, [&](editorViewBridge& b) {
    if (!rect) return abi::kInvalidArgument;
    *rect = b.rect;
    return abi::kResultOk;
  });
}

abi::tresult PlugViewResize(uint64_t view, abi::ViewRect* rect) {
  return onView("PlugViewResize", view, [&](editorViewBridge& b) {
    if (!rect) return abi::kInvalidArgument;
    const abi::ViewRect want = *rect;
    const auto size = rectSize(want);
    if (!size || size->Width <= 0 || size->Height <= 0) return abi::kInvalidArgument;
    if (b.view->Resize(*size)) return abi::kResultFalse;
    b.rect = want;
    return abi::kResultOk;
  });
}

abi::tresult PlugViewFocus(uint64_t view, bool focused) {
  return onView("PlugViewFocus", view, [&](editorViewBridge& b) {
    auto* in = capability<EditorInput>(b);
    if (b.attachment != editorAttached || !in) return abi::kResultFalse;
    in->OnFocus(focused);
    return abi::kResultOk;
  });
}

abi::tresult PlugViewCanResize(uint64_t view) {
  return onView("PlugViewCanResize", view, [&](editorViewBridge& b) {
    return capability<ResizableEditor>(b) ? abi::kResultOk : abi::kResultFalse;
  });
}

abi::tresult PlugViewConstrainSize(uint64_t view, abi::ViewRect* rect) {
  return onView("PlugViewConstrainSize", view, [&](editorViewBridge& b) {
    if (!rect) return abi::kInvalidArgument;
    const auto size = rectSize(*rect);
    if (!size) return abi::kInvalidArgument;
    auto* resizable = capability<ResizableEditor>(b);
    if (!resizable) return abi::kResultFalse;
    const auto placed = placeSize(*rect, resizable->ConstrainSize(*size));
    if (!placed) return abi::kResultFalse;
    rect->right = placed->right;
    rect->bottom = placed->bottom;
    return abi::kResultOk;
  });
}

abi::tresult PlugViewScale(uint64_t view, float factor) {
  return onView("PlugViewScale", view, [&](editorViewBridge& b) {
    if (!std::isfinite(factor) || factor <= 0) return abi::kInvalidArgument;
    auto* scalable = capability<ScalableEditor>(b);
    if (!scalable) return abi::kResultFalse;
    return scalable->SetScaleFactor(factor) ? abi::kResultFalse : abi::kResultOk;
  });
}

void PlugViewDestroy(uint64_t view, abi::IEditController* owner) {
  GuardVoid("PlugViewDestroy", [&] {
    // Taken out first so that the handle is gone even when the editor faults while removed.
    std::shared_ptr<editorViewBridge> b = handles().takeView(view);
    if (!b) {
      if (owner) owner->lpVtbl->release(owner);
      return;
    }
    b->owner = owner;
    b->native = nullptr;
    b->remove();
  });
}

void PlugViewTimerTick(uint64_t tick) {
  GuardVoid("PlugViewTimerTick", [&] {
    std::shared_ptr<tickEntry> t = handles().tick(tick);
    if (!t) return;
    // Without its bridge the editor that the tick calls into is gone too.
    std::shared_ptr<editorViewBridge> b = t->bridge.lock();
    if (!b) return;
    t->tick();
  });
}

}  // namespace nuvrel::plugin
