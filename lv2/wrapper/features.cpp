#include "lv2/wrapper/features.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>

#include <cstring>

namespace nuvrel::lv2 {

namespace {

// The host's maximum block length among its options; 0 when it gives none this code reads.
int64_t maxBlockLength(const LV2_URID_Map& map, const LV2_Options_Option* options) {
  const LV2_URID key = map.map(map.handle, LV2_BUF_SIZE__maxBlockLength);
  const LV2_URID atomInt = map.map(map.handle, LV2_ATOM__Int);
  const LV2_URID atomLong = map.map(map.handle, LV2_ATOM__Long);
  const auto isInt = [&](const LV2_Options_Option& o) { return o.type == atomInt && o.size == sizeof(int32_t); };
  const LV2_Options_Option* o = FindOption(options, key, [&](const LV2_Options_Option& o) {
    return o.context == LV2_OPTIONS_INSTANCE && (isInt(o) || (o.type == atomLong && o.size == sizeof(int64_t)));
  });
  if (!o) return 0;
  return isInt(*o) ? *static_cast<const int32_t*>(o->value) : *static_cast<const int64_t*>(o->value);
}

}  // namespace

HostFeatures ReadFeatures(const LV2_Feature* const* features) {
  HostFeatures f;
  const LV2_Options_Option* options = nullptr;
  for (const LV2_Feature* const* p = features; p && *p; ++p) {
    const LV2_Feature& feature = **p;
    if (!feature.URI || !feature.data) continue;
    if (std::strcmp(feature.URI, LV2_URID__map) == 0) {
      const auto* map = static_cast<const LV2_URID_Map*>(feature.data);
      if (map->map) f.map = map;
    } else if (std::strcmp(feature.URI, LV2_OPTIONS__options) == 0) {
      options = static_cast<const LV2_Options_Option*>(feature.data);
    } else if (std::strcmp(feature.URI, inlineDisplayQueueDrawURI) == 0) {
      const auto* queue = static_cast<const InlineDisplayQueue*>(feature.data);
      if (queue->queue_draw) f.queueDraw = queue;
    }
  }
  // Option keys are URIDs: without a map there is no telling them apart.
  if (f.map && options) f.maxBlockLength = maxBlockLength(*f.map, options);
  if (f.maxBlockLength < 0) f.maxBlockLength = 0;
  return f;
}

}  // namespace nuvrel::lv2
