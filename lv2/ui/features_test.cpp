// The host's features as the UI reads them: what a host may get wrong counts as not given.
#include "lv2/ui/features.h"

#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cmath>

#include "lv2/wrapper/handle.h"
#include "tools/lv2host/urids.h"

namespace nuvrel::lv2ui {
namespace {

TEST(Features, ScaleFactorOnlyAsAPositiveFloat) {
  struct option {
    const char* what;
    const char* type;
    uint32_t size;
    float value;
    bool withMap;
    float want;
  } cases[] = {
      {"a float", LV2_ATOM__Float, 4, 1.25f, true, 1.25f},
      {"no map to find it by", LV2_ATOM__Float, 4, 1.25f, false, 1},
      {"an int", LV2_ATOM__Int, 4, 2, true, 1},
      {"a wrong size", LV2_ATOM__Float, 8, 2, true, 1},
      {"zero", LV2_ATOM__Float, 4, 0, true, 1},
      {"negative", LV2_ATOM__Float, 4, -2, true, 1},
      {"not a number", LV2_ATOM__Float, 4, std::nanf(""), true, 1},
      {"infinite", LV2_ATOM__Float, 4, INFINITY, true, 1},
  };
  for (const option& c : cases) {
    lv2host::URIDs m;
    const float value[2] = {c.value, 0};
    const LV2_Options_Option options[] = {
        {LV2_OPTIONS_INSTANCE, 0, m.Map(LV2_UI__updateRate), 4, m.Map(LV2_ATOM__Float), &value[0]},
        {LV2_OPTIONS_INSTANCE, 0, m.Map(LV2_UI__scaleFactor), c.size, m.Map(c.type), value},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
    };
    const LV2_Feature opts{LV2_OPTIONS__options, const_cast<LV2_Options_Option*>(options)};
    const LV2_Feature map{LV2_URID__map, m.MapFeature()};
    const LV2_Feature* list[] = {&opts, c.withMap ? &map : nullptr, nullptr};
    EXPECT_EQ(ReadFeatures(list).ScaleFactor, c.want) << c.what;
  }
}

TEST(Features, WithoutTheirDataTheyAreNotGiven) {
  EXPECT_EQ(ReadFeatures(nullptr).Parent, 0u);
  const LV2UI_Resize noResize{nullptr, nullptr};
  const LV2UI_Touch noTouch{nullptr, nullptr};
  const LV2_Feature unnamed{nullptr, reinterpret_cast<void*>(7)};
  const LV2_Feature parent{LV2_UI__parent, nullptr};
  const LV2_Feature resize{LV2_UI__resize, const_cast<LV2UI_Resize*>(&noResize)};
  const LV2_Feature touch{LV2_UI__touch, const_cast<LV2UI_Touch*>(&noTouch)};
  const LV2_Feature instance{LV2_INSTANCE_ACCESS_URI, nullptr};
  const LV2_Feature* list[] = {&unnamed, &parent, &resize, &touch, &instance, nullptr};
  const HostFeatures h = ReadFeatures(list);
  EXPECT_EQ(h.Parent, 0u);
  EXPECT_EQ(h.Resize, nullptr);
  EXPECT_EQ(h.Touch, nullptr);
  EXPECT_EQ(h.Instance, nullptr);
  EXPECT_EQ(h.ScaleFactor, 1);

  // The plug-in's handle points at its shared record.
  lv2::SharedHandle handle{reinterpret_cast<runtime::Instance*>(0x1000)};
  const LV2_Feature shared{LV2_INSTANCE_ACCESS_URI, &handle};
  const LV2_Feature window{LV2_UI__parent, reinterpret_cast<void*>(uintptr_t(0x2a00001))};
  const LV2_Feature* given[] = {&shared, &window, nullptr};
  EXPECT_EQ(ReadFeatures(given).Instance, handle.instance);
  EXPECT_EQ(ReadFeatures(given).Parent, 0x2a00001u);
}

}  // namespace
}  // namespace nuvrel::lv2ui
