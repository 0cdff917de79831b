#include "lv2/wrapper/module.h"

#include <lv2/state/state.h>

#include <cstring>
#include <type_traits>

#include "framework/plugin/guard.h"
#include "lv2/wrapper/instance.h"

namespace nuvrel::lv2 {

namespace {

using plugin::Guard;
using plugin::GuardVoid;

PluginInstance& instanceOf(LV2_Handle h) { return *static_cast<PluginInstance*>(h); }

LV2_State_Status save(LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t,
                      const LV2_Feature* const*) {
  return Guard("lv2 state save", LV2_STATE_ERR_UNKNOWN, [&] { return instanceOf(h).Save(store, state); });
}

LV2_State_Status restore(LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state, uint32_t,
                         const LV2_Feature* const*) {
  return Guard("lv2 state restore", LV2_STATE_ERR_UNKNOWN, [&] { return instanceOf(h).Restore(retrieve, state); });
}

const LV2_State_Interface stateInterface{save, restore};

InlineDisplaySurface* renderInline(LV2_Handle h, uint32_t maxWidth, uint32_t maxHeight) {
  return Guard<InlineDisplaySurface*>("lv2 inline display render", nullptr,
                                      [&] { return instanceOf(h).RenderInline(maxWidth, maxHeight); });
}

const InlineDisplayInterface inlineDisplayInterface{renderInline};

template <class Entry>
LV2_Handle instantiate(const LV2_Descriptor* d, double rate, const char*, const LV2_Feature* const* features) {
  return Guard<LV2_Handle>("lv2 instantiate", nullptr, [&]() -> LV2_Handle {
    static_assert(std::is_standard_layout_v<Entry>, "the descriptor leads back to its entry");
    const Entry& e = *reinterpret_cast<const Entry*>(d);
    return PluginInstance::New(*e.cls, rate, features).release();
  });
}

void connectPort(LV2_Handle h, uint32_t port, void* data) {
  GuardVoid("lv2 connect_port", [&] { instanceOf(h).Connect(port, data); });
}

void activate(LV2_Handle h) {
  GuardVoid("lv2 activate", [&] { instanceOf(h).Activate(); });
}

void run(LV2_Handle h, uint32_t frames) {
  GuardVoid("lv2 run", [&] { instanceOf(h).Run(frames); });
}

void deactivate(LV2_Handle h) {
  GuardVoid("lv2 deactivate", [&] { instanceOf(h).Deactivate(); });
}

void cleanup(LV2_Handle h) {
  GuardVoid("lv2 cleanup", [&] { delete &instanceOf(h); });
}

const void* extensionData(const char* uri) {
  if (!uri) return nullptr;
  if (std::strcmp(uri, LV2_STATE__interface) == 0) return &stateInterface;
  // For every class: a class without a picture answers none to render.
  if (std::strcmp(uri, inlineDisplayInterfaceURI) == 0) return &inlineDisplayInterface;
  return nullptr;
}

}  // namespace

Module::Module(std::vector<Class> list) : classes(std::move(list)) {
  entries.reserve(classes.size());
  for (const Class& c : classes) {
    entries.push_back({{c.uri.c_str(), instantiate<entry>, connectPort, activate, run, deactivate, cleanup,
                        extensionData},
                       &c});
  }
}

const LV2_Descriptor* Module::Descriptor(uint32_t index) const {
  return index < entries.size() ? &entries[index].lv2 : nullptr;
}

}  // namespace nuvrel::lv2
