// The host's entry points of each UI descriptor, each under the fault guard.
#include <cstdio>
#include <string_view>

#include "framework/plugin/guard.h"
#include "lv2/ui/editorui.h"
#include "lv2/ui/descriptors.h"

namespace nuvrel::lv2ui {

struct Descriptors::entry {
  LV2UI_Descriptor descriptor;  // first: the host hands back its address
  const Class* cls;
};

namespace {

EditorUI* uiOf(LV2UI_Handle h) { return static_cast<EditorUI*>(h); }

LV2UI_Handle instantiate(const LV2UI_Descriptor* descriptor, const char* pluginURI, const char* /*bundlePath*/,
                         LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                         const LV2_Feature* const* features) {
  return plugin::Guard<LV2UI_Handle>("lv2ui instantiate", nullptr, [&]() -> LV2UI_Handle {
    if (!descriptor || !widget) return nullptr;
    const Class& c = *reinterpret_cast<const Descriptors::entry*>(descriptor)->cls;
    if (!pluginURI || std::string_view(pluginURI) != c.PluginURI) {
      std::fprintf(stderr, "%s: not the UI of %s\n", c.URI.c_str(), pluginURI ? pluginURI : "(none)");
      return nullptr;
    }
    auto ui = EditorUI::Open(c, write, controller, ReadFeatures(features));
    if (!ui) {
      std::fprintf(stderr, "%s: %s\n", c.URI.c_str(), ui.error().Text().c_str());
      return nullptr;
    }
    *widget = reinterpret_cast<LV2UI_Widget>(uintptr_t((*ui)->Widget()));
    return ui->release();
  });
}

void cleanup(LV2UI_Handle h) {
  plugin::GuardVoid("lv2ui cleanup", [&] { delete uiOf(h); });
}

void portEvent(LV2UI_Handle h, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
  plugin::GuardVoid("lv2ui port_event", [&] {
    if (h) uiOf(h)->PortEvent(port, size, format, buffer);
  });
}

int idle(LV2UI_Handle h) {
  return plugin::Guard<int>("lv2ui idle", 1, [&] { return h ? uiOf(h)->Idle() : 1; });
}

int resize(LV2UI_Feature_Handle h, int width, int height) {
  return plugin::Guard<int>("lv2ui resize", 1, [&] { return h ? uiOf(h)->Resize(width, height) : 1; });
}

const LV2UI_Idle_Interface idleInterface{idle};
const LV2UI_Resize resizeInterface{nullptr, resize};

const void* extensionData(const char* uri) {
  if (!uri) return nullptr;
  const std::string_view u = uri;
  if (u == LV2_UI__idleInterface) return &idleInterface;
  if (u == LV2_UI__resize) return &resizeInterface;
  return nullptr;
}

}  // namespace

Descriptors::Descriptors(std::vector<Class> classes) : classes_(std::move(classes)) {
  for (const Class& c : classes_) {
    entries_.push_back(std::make_unique<entry>(
        entry{LV2UI_Descriptor{c.URI.c_str(), instantiate, cleanup, portEvent, extensionData}, &c}));
  }
}

Descriptors::~Descriptors() = default;

const LV2UI_Descriptor* Descriptors::At(uint32_t index) const {
  return index < entries_.size() ? &entries_[index]->descriptor : nullptr;
}

}  // namespace nuvrel::lv2ui
