#pragma once
// What an LV2 host offers an instance at instantiation, every part of it optional: hosts such as
// lv2apply pass no feature at all, and lv2file passes an unmap feature without data.
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>

#include "lv2/inlinedisplay/inlinedisplay.h"

namespace nuvrel::lv2 {

struct HostFeatures {
  const LV2_URID_Map* map = nullptr;              // none, or one that maps
  int64_t maxBlockLength = 0;                     // 0 when the host does not tell
  const InlineDisplayQueue* queueDraw = nullptr;  // inline display: none, or one that can be called
};

// [instantiation] Reads the feature list, which may be null.
HostFeatures ReadFeatures(const LV2_Feature* const* features);

// The first option of key in a host's option list (which may be null, and ends at a zero key
// with a null value) that has a value and that accept takes; none when no option does.
template <class Accept>
const LV2_Options_Option* FindOption(const LV2_Options_Option* list, LV2_URID key, Accept&& accept) {
  if (!list || key == 0) return nullptr;
  for (const LV2_Options_Option* o = list; o->key != 0 || o->value != nullptr; ++o)
    if (o->key == key && o->value && accept(*o)) return o;
  return nullptr;
}

}  // namespace nuvrel::lv2
