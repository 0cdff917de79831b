#pragma once
// The controller-side host calls that need more than one instance method: the MIDI mapping and
// the six state calls that move bytes between host streams and the instance.
#include <cstdint>

#include "vst3/abi/base.h"
#include "vst3/wrapper/component.h"

namespace nuvrel::plugin {

// The id out is checked by the caller before the instance is looked up.
abi::tresult getMidiControllerAssignment(componentImpl& c, int32_t busIndex, int16_t channel, int16_t controller,
                                         uint32_t* id);

Error componentGetState(componentImpl& c, abi::IBStream* stream);
Error componentSetState(componentImpl& c, abi::IBStream* stream);
// The controller's copy of the component state: the values only, nothing loaded twice.
Error controllerSetComponentState(componentImpl& c, abi::IBStream* stream);
Error controllerGetState(componentImpl& c, abi::IBStream* stream);
Error controllerSetState(componentImpl& c, abi::IBStream* stream);

}  // namespace nuvrel::plugin
