#pragma once
// What a host hands a UI when it opens it, read once from the feature list: where to embed, how
// to tell the host the size and the gestures, the content scale, and the plug-in's own instance
// when the host lets the UI reach it.
#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

#include <cstdint>

namespace nuvrel::runtime {
class Instance;
}

namespace nuvrel::lv2ui {

struct HostFeatures {
  uint64_t Parent = 0;                    // ui:parent: the X11 window to embed into; 0 without
  const LV2UI_Resize* Resize = nullptr;   // ui:resize: where the UI tells its size
  const LV2UI_Touch* Touch = nullptr;     // ui:touch: where the UI tells its gestures
  float ScaleFactor = 1;                  // ui:scaleFactor from the options; 1 without a usable one
  runtime::Instance* Instance = nullptr;  // instance-access: the plug-in's instance, in this process
};

// [UI thread] A feature without the data it needs counts as absent, and so does a scale factor
// that is not a positive 32-bit float (or that comes without the URID map to find it by).
// instance-access's data is the plug-in's handle, which points at its lv2::SharedHandle
// (lv2/wrapper/handle.h).
HostFeatures ReadFeatures(const LV2_Feature* const* features);

}  // namespace nuvrel::lv2ui
