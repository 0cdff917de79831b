// The DSP binary's one entry point: the editions' descriptors, built at the first call.
#include <lv2/core/lv2.h>

#include "framework/plugin/guard.h"
#include "lv2/wrapper/module.h"
#include "plugins/tarnwick/lv2/classes.h"

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
  return nuvrel::plugin::Guard<const LV2_Descriptor*>("lv2_descriptor", nullptr, [&] {
    static const nuvrel::lv2::Module module(tarnwick::LV2Classes());
    return module.Descriptor(index);
  });
}
