// Assembling an instance around a new processor, its final release, and the host's handler.
#include <cstdio>
#include <cstring>

#include "framework/plugin/classes.h"
#include "framework/plugin/guard.h"
#include "vst3/wrapper/component.h"
#include "vst3/wrapper/forward.h"
#include "vst3/wrapper/instances.h"

namespace nuvrel::plugin {

errors::Result<uint64_t> newInstance(std::unique_ptr<Processor> p, std::shared_ptr<Plugin> cls) {
  auto in = runtime::Instance::New(std::move(p));
  if (!in) {
    fprintf(stderr, "nuvrel: %s\n", in.error().Text().c_str());
    return errors::Fail(in.error());
  }
  auto wrapper = std::make_shared<componentWrapper>();
  wrapper->plugin = std::move(cls);
  (*in)->SetNotices(wrapper.get());
  wrapper->component = std::make_unique<componentImpl>(std::move(*in));
  wrapper->component->wrapper = wrapper.get();
  return registerComponent(std::move(wrapper));
}

uint64_t CreateInstance(const abi::TUID cid) {
  return Guard<uint64_t>("CreateInstance", 0, [&]() -> uint64_t {
    const ClassList* classes = Classes();
    if (!classes) return 0;
    for (const auto& c : *classes) {
      if (std::memcmp(c.cid.data(), cid, 16) != 0) continue;
      std::unique_ptr<Processor> p = c.plugin->CreateProcessor();
      if (!p) return 0;
      auto handle = newInstance(std::move(p), c.plugin);
      return handle ? *handle : 0;
    }
    return 0;
  });
}

void ReleaseComponent(uint64_t handle) {
  GuardVoid("ReleaseComponent", [&] {
    if (handle == 0) return;
    std::shared_ptr<componentWrapper> w = unregisterComponent(handle);
    if (!w) return;
    // The host's handler is let go whatever Terminate does, a fault included.
    struct dropHandler {
      componentWrapper& w;
      ~dropHandler() { w.releaseComponentHandler(); }
    } drop{*w};
    if (Error err = w->component->Terminate())
      fprintf(stderr, "nuvrel: terminate component on final release: %s\n", err.Text().c_str());
  });
}

void componentWrapper::setComponentHandler(abi::IComponentHandler* handler) {
  if (handler && handler->lpVtbl && handler->lpVtbl->addRef) handler->lpVtbl->addRef(handler);
  abi::IComponentHandler* previous;
  {
    std::unique_lock lock(handlerMu);
    previous = componentHandler;
    componentHandler = handler;
  }
  if (previous && previous->lpVtbl && previous->lpVtbl->release) previous->lpVtbl->release(previous);
}

abi::IComponentHandler* componentWrapper::retainComponentHandler() {
  std::shared_lock lock(handlerMu);
  abi::IComponentHandler* h = componentHandler;
  if (h && h->lpVtbl && h->lpVtbl->addRef) h->lpVtbl->addRef(h);
  return h;
}

void componentWrapper::releaseComponentHandler() { setComponentHandler(nullptr); }

}  // namespace nuvrel::plugin
