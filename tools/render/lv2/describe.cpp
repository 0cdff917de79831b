/*
 * Builds the text that lists a bundle's LV2 plug-ins: a line with their count, then one line for
 * each entry of plugins_, in its order. It reads this from lilv's world alone and makes no
 * instance of a plug-in.
 */
#include <lv2/core/lv2.h>
#include <lv2/presets/presets.h>

#include "framework/text/text.h"
#include "tools/render/lv2/bundle.h"

namespace nuvrel::render {

namespace {

// The part after the last '#' or '/': "X11UI" of ui:X11UI.
std::string shortName(const std::string& uri) {
  const size_t cut = uri.find_last_of("#/");
  // cut + 1 skips the separator itself. A text with neither mark comes back whole, and one that
  // ends in a mark gives an empty name.
  return cut == std::string::npos ? uri : uri.substr(cut + 1);
}

}  // namespace

Result<std::string> lv2Bundle::Describe() const {
  std::string out = text::Sprintf("bundle: %zu LV2 plug-ins\n", plugins_.size());
  for (size_t i = 0; i < plugins_.size(); ++i) {
    const LilvPlugin* p = plugins_[i];
    const LilvNode* uri = lilv_plugin_get_uri(p);
    auto value = [&](const char* predicate) {
      const std::string s = lv2Text(ownedNode(lilv_world_get(World(), uri, Node(predicate), nullptr)).get());
      return s.empty() ? "none" : s;
    };
    const ownedNode maker(lilv_plugin_get_author_name(p));
    // A real name is quoted and a lacking one is the bare word none, so a maker called "none"
    // still reads differently.
    const std::string makerText = maker ? text::Quote(lv2Text(maker.get())) : "none";
    std::string uis;
    if (LilvUIs* all = lilv_plugin_get_uis(p)) {
      LILV_FOREACH (uis, k, all) {
        const LilvUI* ui = lilv_uis_get(all, k);
        const LilvNodes* classes = lilv_ui_get_classes(ui);
        // One class stands for the UI, the first that lilv lists.
        const LilvNode* first = classes ? lilv_nodes_get_first(classes) : nullptr;
        uis += text::Sprintf(", UI %s (%s)", lv2Text(lilv_ui_get_uri(ui)).c_str(), shortName(lv2Text(first)).c_str());
      }
      // The caller owns the collection of UIs, but the UIs and their classes belong to it, so it
      // is freed after the loop.
      lilv_uis_free(all);
    }
    const ownedNodes presets(lilv_plugin_get_related(p, Node(LV2_PRESETS__Preset)));
    const size_t presetCount = presets ? lilv_nodes_size(presets.get()) : 0;
    out += text::Sprintf("plug-in %zu: %s, URI %s, %s, maker %s, minor version %s, micro version %s, %zu presets%s\n", i,
                         text::Quote(nameOf(p)).c_str(), lv2Text(uri).c_str(),
                         lv2Text(lilv_plugin_class_get_label(lilv_plugin_get_class(p))).c_str(), makerText.c_str(),
                         value(LV2_CORE__minorVersion).c_str(), value(LV2_CORE__microVersion).c_str(), presetCount,
                         uis.c_str());
  }
  return out;
}

}  // namespace nuvrel::render
