// The bundle's UI binary: the editor of each edition that has one, as the X11 UI of its plug-in.
#include <lv2/ui/ui.h>

#include <vector>

#include "framework/plugin/guard.h"
#include "lv2/ui/descriptors.h"
#include "plugins/tarnwick/editor/classes.h"
#include "plugins/tarnwick/lv2/classes.h"

namespace {

std::vector<nuvrel::lv2ui::Class> classes() {
  std::vector<nuvrel::lv2ui::Class> list;
  for (const tarnwick::edition& e : tarnwick::editions) {
    if (!e.editor) continue;
    list.push_back({.URI = tarnwick::LV2UIURI(e.number),
                    .PluginURI = tarnwick::lv2URIs[size_t(e.number)],
                    .Plugin = tarnwick::NewEditorClass(e.number),
                    .FirstControlPort = tarnwick::lv2FirstControlPort,
                    .Controls = tarnwick::controlCount});
  }
  return list;
}

}  // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
  return nuvrel::plugin::Guard<const LV2UI_Descriptor*>("lv2ui_descriptor", nullptr, [&] {
    static const nuvrel::lv2ui::Descriptors descriptors(classes());
    return descriptors.At(index);
  });
}
