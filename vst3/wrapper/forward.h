#pragma once
// The calls the component object forwards to its instance, by handle. Each runs under the
// fault guard and answers the documented value when the handle finds no instance.
#include <cstdint>

#include "vst3/abi/base.h"
#include "vst3/abi/controller.h"
#include "vst3/abi/processor.h"
#include "vst3/abi/units.h"

namespace nuvrel::plugin {

abi::tresult ComponentInitialize(uint64_t h, abi::FUnknown* context);
abi::tresult ComponentTerminate(uint64_t h);
abi::tresult ComponentSetIoMode(uint64_t h, int32_t mode);
int32_t ComponentGetBusCount(uint64_t h, int32_t type, int32_t dir);
abi::tresult ComponentGetBusInfo(uint64_t h, int32_t type, int32_t dir, int32_t index, abi::BusInfo* info);
abi::tresult ComponentActivateBus(uint64_t h, int32_t type, int32_t dir, int32_t index, bool state);
abi::tresult ComponentSetActive(uint64_t h, bool state);
abi::tresult ComponentSetState(uint64_t h, abi::IBStream* stream);
abi::tresult ComponentGetState(uint64_t h, abi::IBStream* stream);

abi::tresult AudioSetBusArrangements(uint64_t h, abi::SpeakerArrangement* ins, int32_t numIns,
                                     abi::SpeakerArrangement* outs, int32_t numOuts);
abi::tresult AudioGetBusArrangement(uint64_t h, int32_t dir, int32_t index, abi::SpeakerArrangement* arr);
abi::tresult AudioCanProcessSampleSize(uint64_t h, int32_t size);
uint32_t AudioGetLatencySamples(uint64_t h);
abi::tresult AudioSetupProcessing(uint64_t h, abi::ProcessSetup* setup);
abi::tresult AudioSetProcessing(uint64_t h, bool state);

class componentImpl;
// The instance behind a handle, which the component object keeps from its creation to its final
// release, when the instance goes too: the audio thread's call then needs no lookup.
componentImpl* ProcessTarget(uint64_t h);
// process on the instance the component object keeps, under the fault guard.
abi::tresult AudioProcessOn(componentImpl* c, abi::ProcessData* data);
uint32_t AudioGetTailSamples(uint64_t h);
uint32_t AudioGetProcessContextRequirements(uint64_t h);

abi::tresult EditControllerSetComponentState(uint64_t h, abi::IBStream* stream);
abi::tresult EditControllerSetState(uint64_t h, abi::IBStream* stream);
abi::tresult EditControllerGetState(uint64_t h, abi::IBStream* stream);
int32_t EditControllerGetParameterCount(uint64_t h);
abi::tresult EditControllerGetParameterInfo(uint64_t h, int32_t index, abi::ParameterInfo* info);
abi::tresult EditControllerGetParamStringByValue(uint64_t h, uint32_t id, double value, abi::TChar* text);
abi::tresult EditControllerGetParamValueByString(uint64_t h, uint32_t id, abi::TChar* text, double* value);
double EditControllerNormalizedParamToPlain(uint64_t h, uint32_t id, double value);
double EditControllerPlainParamToNormalized(uint64_t h, uint32_t id, double value);
double EditControllerGetParamNormalized(uint64_t h, uint32_t id);
abi::tresult EditControllerSetParamNormalized(uint64_t h, uint32_t id, double value);
abi::tresult EditControllerSetComponentHandler(uint64_t h, abi::IComponentHandler* handler);
abi::tresult GetMIDIControllerAssignment(uint64_t h, int32_t bus, int16_t channel, int16_t controller,
                                         uint32_t* id);

// 1 when the instance has a factory program list, else 0.
int32_t FactoryProgramListCount(uint64_t h);
abi::tresult FactoryProgramListInfo(uint64_t h, int32_t index, abi::ProgramListInfo* info);
abi::tresult FactoryProgramUnitInfo(uint64_t h, int32_t index, abi::UnitInfo* info);
abi::tresult FactoryProgramName(uint64_t h, int32_t listID, int32_t index, abi::TChar* name);
int32_t HasMIDIControllerMapping(uint64_t h);

// The final release of the component object: unregisters and terminates the instance.
void ReleaseComponent(uint64_t h);
// A new instance of the class with this ID: its handle, or 0.
uint64_t CreateInstance(const abi::TUID cid);

}  // namespace nuvrel::plugin
