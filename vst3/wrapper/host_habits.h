#pragma once
// What a host's name tells of its habits where the interface itself shows nothing of them.
#include <string>
#include <string_view>

#include "vst3/abi/base.h"

namespace nuvrel::plugin {

struct hostHabits {
  // Its preset pick holds a lock of its own around setParamNormalized that its
  // restartComponent takes too, so a restart told inside the pick never returns. Its
  // performEdit takes no lock and refreshes its controls the same way, so the values the
  // plug-in moved itself are told one edit each instead.
  bool valuesToldByEdits = false;
};

// [main thread] The name the context's host application gives; empty without one.
std::string HostName(abi::FUnknown* context);
// The habits of the host of that name; none for a host we know nothing of.
hostHabits HabitsOf(std::string_view hostName);

}  // namespace nuvrel::plugin
