#include "vst3/wrapper/host_habits.h"

#include "framework/text/text.h"
#include "vst3/abi/controller.h"

namespace nuvrel::plugin {

namespace {

struct knownHost {
  std::string_view name;
  hostHabits habits;
};

// From 7.3 this host locks its process lock around the program pick of its preset menu and
// again inside restartComponent(kParamValuesChanged) on its UI thread.
constexpr knownHost knownHosts[] = {
    {"Ardour", {.valuesToldByEdits = true}},
};

}  // namespace

std::string HostName(abi::FUnknown* context) {
  if (!context || !context->lpVtbl || !context->lpVtbl->queryInterface) return {};
  void* out = nullptr;
  if (context->lpVtbl->queryInterface(context, abi::IHostApplicationIID.data(), &out) != abi::kResultOk || !out)
    return {};
  auto* host = static_cast<abi::IHostApplication*>(out);
  abi::String128 name{};
  const bool named = host->lpVtbl && host->lpVtbl->getName && host->lpVtbl->getName(host, name) == abi::kResultOk;
  if (host->lpVtbl && host->lpVtbl->release) host->lpVtbl->release(host);
  return named ? text::takeUTF16(name, std::size(name)) : std::string{};
}

hostHabits HabitsOf(std::string_view hostName) {
  for (const knownHost& k : knownHosts)
    if (k.name == hostName) return k.habits;
  return {};
}

}  // namespace nuvrel::plugin
