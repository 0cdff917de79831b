#include "lv2/ui/features.h"

#include <lv2/atom/atom.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstring>
#include <string_view>

#include "lv2/wrapper/features.h"
#include "lv2/wrapper/handle.h"

namespace nuvrel::lv2ui {

namespace {

float scaleFactor(const LV2_Options_Option* options, const LV2_URID_Map* map) {
  if (!options || !map || !map->map) return 1;
  const LV2_URID key = map->map(map->handle, LV2_UI__scaleFactor);
  const LV2_URID floatType = map->map(map->handle, LV2_ATOM__Float);
  if (floatType == 0) return 1;
  const LV2_Options_Option* o = lv2::FindOption(
      options, key, [&](const LV2_Options_Option& o) { return o.type == floatType && o.size == sizeof(float); });
  if (!o) return 1;
  float f = 0;
  std::memcpy(&f, o->value, sizeof f);
  return std::isfinite(f) && f > 0 ? f : 1;
}

}  // namespace

HostFeatures ReadFeatures(const LV2_Feature* const* features) {
  HostFeatures h;
  const LV2_Options_Option* options = nullptr;
  const LV2_URID_Map* map = nullptr;
  for (const LV2_Feature* const* f = features; f && *f; ++f) {
    if (!(*f)->URI || !(*f)->data) continue;
    const std::string_view uri = (*f)->URI;
    void* data = (*f)->data;
    if (uri == LV2_UI__parent) h.Parent = uint64_t(reinterpret_cast<uintptr_t>(data));
    else if (uri == LV2_UI__resize) h.Resize = static_cast<const LV2UI_Resize*>(data);
    else if (uri == LV2_UI__touch) h.Touch = static_cast<const LV2UI_Touch*>(data);
    else if (uri == LV2_OPTIONS__options) options = static_cast<const LV2_Options_Option*>(data);
    else if (uri == LV2_URID__map) map = static_cast<const LV2_URID_Map*>(data);
    else if (uri == LV2_INSTANCE_ACCESS_URI) h.Instance = static_cast<const lv2::SharedHandle*>(data)->instance;
  }
  if (h.Resize && !h.Resize->ui_resize) h.Resize = nullptr;
  if (h.Touch && !h.Touch->touch) h.Touch = nullptr;
  h.ScaleFactor = scaleFactor(options, map);
  return h;
}

}  // namespace nuvrel::lv2ui
