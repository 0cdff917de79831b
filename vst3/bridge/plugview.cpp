// The plug view, its content scale facet and the run-loop timer as binary-interface objects.
// Every editor call is forwarded by handle to the view bridge in vst3/wrapper.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

#include "vst3/abi/base.h"
#include "vst3/abi/controller.h"
#include "vst3/abi/view.h"
#include "vst3/bridge/component_object.h"
#include "vst3/wrapper/forward.h"
#include "vst3/wrapper/view.h"

namespace nuvrel::bridge {

namespace fwd = nuvrel::plugin;

namespace {

struct PlugView;

struct ViewScale {
  const abi::IPlugViewContentScaleSupportVtbl* iface;
  PlugView* view;
};

struct PlugView {
  const abi::IPlugViewVtbl* iface;
  ViewScale scale;
  std::atomic<int32_t> references;
  uint64_t viewHandle;
  abi::IEditController* owner;
  abi::IPlugFrame* frame;
  uint8_t scalable;
};

struct PlugViewTimer {
  const abi::ITimerHandlerVtbl* iface;
  abi::IRunLoop* loop;
  std::atomic<int32_t> references;
  uint64_t id;
};

PlugView* of(abi::IPlugView* self) { return reinterpret_cast<PlugView*>(self); }
uint64_t handle(abi::IPlugView* self) { return of(self)->viewHandle; }
PlugViewTimer* of(abi::ITimerHandler* self) { return reinterpret_cast<PlugViewTimer*>(self); }

// ---------------------------------------------------------------------------------------------
// Plug view

extern const abi::IPlugViewVtbl plugViewVtbl;
extern const abi::IPlugViewContentScaleSupportVtbl viewScaleVtbl;

abi::tresult viewQueryInterface(abi::IPlugView* self, const abi::TUID iid, void** out) {
  if (!out) return abi::kInvalidArgument;
  *out = nullptr;
  if (!iid) return abi::kInvalidArgument;
  PlugView* v = of(self);
  if (abi::SameID(iid, abi::FUnknownIID) || abi::SameID(iid, abi::IPlugViewIID)) {
    *out = v;
  } else if (abi::SameID(iid, abi::IPlugViewContentScaleSupportIID) && v->scalable) {
    *out = &v->scale;
  } else {
    return abi::kNoInterface;
  }
  v->references.fetch_add(1, std::memory_order_relaxed);
  return abi::kResultOk;
}

uint32_t viewAddRef(abi::IPlugView* self) {
  return uint32_t(of(self)->references.fetch_add(1, std::memory_order_relaxed) + 1);
}

void destroy(PlugView* v) {
  // The bridge releases the owner after its editor, which may outlive this object.
  fwd::PlugViewDestroy(v->viewHandle, v->owner);
  if (v->frame) v->frame->lpVtbl->release(v->frame);
  delete v;
}

uint32_t viewRelease(abi::IPlugView* self) {
  PlugView* v = of(self);
  const int32_t n = v->references.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (n == 0) destroy(v);
  return uint32_t(n);
}

abi::tresult isPlatformTypeSupported(abi::IPlugView* self, abi::FIDString type) {
  return fwd::PlugViewSupportsPlatform(handle(self), type);
}
abi::tresult attached(abi::IPlugView* self, void* parent, abi::FIDString type) {
  return fwd::PlugViewAttach(handle(self), parent, type);
}
abi::tresult removed(abi::IPlugView* self) { return fwd::PlugViewRemove(handle(self)); }
abi::tresult onWheel(abi::IPlugView* self, float distance) { return fwd::PlugViewWheel(handle(self), distance); }
abi::tresult onKeyDown(abi::IPlugView* self, abi::char16 key, int16_t code, int16_t modifiers) {
  return fwd::PlugViewKey(handle(self), key, code, modifiers, true);
}
abi::tresult onKeyUp(abi::IPlugView* self, abi::char16 key, int16_t code, int16_t modifiers) {
  return fwd::PlugViewKey(handle(self), key, code, modifiers, false);
}
abi::tresult getSize(abi::IPlugView* self, abi::ViewRect* rect) { return fwd::PlugViewGetSize(handle(self), rect); }
abi::tresult onSize(abi::IPlugView* self, abi::ViewRect* rect) { return fwd::PlugViewResize(handle(self), rect); }
abi::tresult onFocus(abi::IPlugView* self, abi::TBool state) { return fwd::PlugViewFocus(handle(self), state != 0); }

abi::tresult setFrame(abi::IPlugView* self, abi::IPlugFrame* frame) {
  PlugView* v = of(self);
  if (frame == v->frame) return abi::kResultOk;
  if (frame) frame->lpVtbl->addRef(frame);
  abi::IPlugFrame* old = v->frame;
  v->frame = frame;
  if (old) old->lpVtbl->release(old);
  return abi::kResultOk;
}

abi::tresult canResize(abi::IPlugView* self) { return fwd::PlugViewCanResize(handle(self)); }
abi::tresult checkSizeConstraint(abi::IPlugView* self, abi::ViewRect* rect) {
  return fwd::PlugViewConstrainSize(handle(self), rect);
}

const abi::IPlugViewVtbl plugViewVtbl = {
    viewQueryInterface, viewAddRef, viewRelease, isPlatformTypeSupported, attached,
    removed,            onWheel,    onKeyDown,   onKeyUp,                 getSize,
    onSize,             onFocus,    setFrame,    canResize,               checkSizeConstraint,
};

// ---------------------------------------------------------------------------------------------
// Content scale facet: shares the view's identity and count

abi::IPlugView* viewOf(abi::IPlugViewContentScaleSupport* self) {
  return reinterpret_cast<abi::IPlugView*>(reinterpret_cast<ViewScale*>(self)->view);
}

abi::tresult scaleQueryInterface(abi::IPlugViewContentScaleSupport* self, const abi::TUID iid, void** out) {
  return viewQueryInterface(viewOf(self), iid, out);
}
uint32_t scaleAddRef(abi::IPlugViewContentScaleSupport* self) { return viewAddRef(viewOf(self)); }
uint32_t scaleRelease(abi::IPlugViewContentScaleSupport* self) { return viewRelease(viewOf(self)); }
abi::tresult setContentScaleFactor(abi::IPlugViewContentScaleSupport* self, abi::ScaleFactor factor) {
  return fwd::PlugViewScale(handle(viewOf(self)), factor);
}

const abi::IPlugViewContentScaleSupportVtbl viewScaleVtbl = {
    scaleQueryInterface,
    scaleAddRef,
    scaleRelease,
    setContentScaleFactor,
};

// ---------------------------------------------------------------------------------------------
// Run-loop timer

abi::tresult timerQueryInterface(abi::ITimerHandler* self, const abi::TUID iid, void** out) {
  if (!out) return abi::kInvalidArgument;
  *out = nullptr;
  if (!iid) return abi::kInvalidArgument;
  if (!abi::SameID(iid, abi::FUnknownIID) && !abi::SameID(iid, abi::ITimerHandlerIID)) return abi::kNoInterface;
  of(self)->references.fetch_add(1, std::memory_order_relaxed);
  *out = self;
  return abi::kResultOk;
}

uint32_t timerAddRef(abi::ITimerHandler* self) {
  return uint32_t(of(self)->references.fetch_add(1, std::memory_order_relaxed) + 1);
}

uint32_t timerRelease(abi::ITimerHandler* self) {
  PlugViewTimer* t = of(self);
  const int32_t n = t->references.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (n == 0) delete t;
  return uint32_t(n);
}

void onTimer(abi::ITimerHandler* self) {
  PlugViewTimer* t = of(self);
  if (t->id == 0) return;
  // The tick may stop this timer and drop every other reference to it.
  timerAddRef(self);
  fwd::PlugViewTimerTick(t->id);
  timerRelease(self);
}

const abi::ITimerHandlerVtbl plugViewTimerVtbl = {timerQueryInterface, timerAddRef, timerRelease, onTimer};

abi::IPlugFrame* frameOf(abi::IPlugView* view) { return of(view)->frame; }

abi::ITimerHandler* startPlugViewTimer(abi::IPlugFrame* frame, uint64_t tick, uint64_t ms) {
  void* out = nullptr;
  if (frame->lpVtbl->queryInterface(frame, abi::IRunLoopIID.data(), &out) != abi::kResultOk || !out) return nullptr;
  auto* loop = static_cast<abi::IRunLoop*>(out);
  auto* t = new (std::nothrow) PlugViewTimer{&plugViewTimerVtbl, loop, {1}, tick};
  if (!t) {
    loop->lpVtbl->release(loop);
    return nullptr;
  }
  auto* handler = reinterpret_cast<abi::ITimerHandler*>(t);
  if (loop->lpVtbl->registerTimer(loop, handler, ms) == abi::kResultOk) return handler;
  t->id = 0;
  timerRelease(handler);
  loop->lpVtbl->release(loop);
  return nullptr;
}

void stopPlugViewTimer(abi::ITimerHandler* handler) {
  PlugViewTimer* t = of(handler);
  t->id = 0;
  abi::IRunLoop* loop = t->loop;
  t->loop = nullptr;
  loop->lpVtbl->unregisterTimer(loop, handler);
  loop->lpVtbl->release(loop);
  timerRelease(handler);
}

const fwd::plugViewNative nativeOps = {frameOf, startPlugViewTimer, stopPlugViewTimer};

}  // namespace

abi::IPlugView* newPlugView(uint64_t h, abi::FUnknown* controller, abi::FIDString name) {
  if (!name || std::strcmp(name, abi::kEditorViewType) != 0) return nullptr;
  auto* v = new (std::nothrow) PlugView{};
  if (!v) return nullptr;
  auto* view = reinterpret_cast<abi::IPlugView*>(v);
  const uint64_t viewHandle = fwd::EditControllerCreateView(h, view, &v->scalable, nativeOps);
  if (viewHandle == 0) {
    delete v;
    return nullptr;
  }
  v->viewHandle = viewHandle;
  v->iface = &plugViewVtbl;
  v->scale.iface = &viewScaleVtbl;
  v->scale.view = v;
  v->owner = reinterpret_cast<abi::IEditController*>(controller);
  v->references.store(1, std::memory_order_relaxed);
  v->owner->lpVtbl->addRef(v->owner);
  return view;
}

}  // namespace nuvrel::bridge
