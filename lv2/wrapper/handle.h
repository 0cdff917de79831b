#pragma once
// What an LV2 handle of ours points at, as far as a UI that reaches the instance through the
// host's instance-access feature may know: the handle's object starts with this record.
#include "framework/runtime/instance.h"

namespace nuvrel::lv2 {

struct SharedHandle {
  runtime::Instance* instance;
};

}  // namespace nuvrel::lv2
