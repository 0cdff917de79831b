// The bundle's UI binary: the editor of each edition that has one, as the X11 UI of its plug-in.
#include <lv2/ui/ui.h>

#include <array>
#include <memory>
#include <vector>

#include "lv2/ui/descriptors.h"
#include "plugins/tarnwick/editor/classes.h"

namespace {

// The four audio ports (in_l, in_r, out_l, out_r) come before the controls.
constexpr uint32_t firstControlPort = 4;

struct editorUI {
  int edition;
  const char* plugin;
};

constexpr std::array<editorUI, 2> uis{{
    {tarnwick::archiveEditor, "https://quillfen.example/plugins/tarnwick"},
    {tarnwick::feldspanZIP, "https://quillfen.example/plugins/feldspan"},
}};

std::vector<nuvrel::lv2ui::Class> classes() {
  std::vector<nuvrel::lv2ui::Class> list;
  for (const editorUI& u : uis) {
    list.push_back({.URI = std::string(u.plugin) + "#ui",
                    .PluginURI = u.plugin,
                    .Plugin = tarnwick::NewEditorClass(u.edition),
                    .FirstControlPort = firstControlPort,
                    .Controls = tarnwick::controlCount});
  }
  return list;
}

}  // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
  static const nuvrel::lv2ui::Descriptors descriptors(classes());
  return descriptors.At(index);
}
