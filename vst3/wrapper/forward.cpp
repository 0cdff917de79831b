#include "vst3/wrapper/forward.h"

#include "vst3/wrapper/forwarding.h"

namespace nuvrel::plugin {

namespace {

constexpr abi::tresult F = abi::kResultFalse;
constexpr abi::tresult Ok = abi::kResultOk;

}  // namespace

abi::tresult ComponentInitialize(uint64_t h, abi::FUnknown* context) {
  return forward("ComponentInitialize", h, F, Ok, [&](componentImpl& c) {
    c.wrapper->habits = HabitsOf(HostName(context));
    return result(c.Initialize());
  });
}
abi::tresult ComponentTerminate(uint64_t h) {
  return forward("ComponentTerminate", h, F, F, [](componentImpl& c) { return result(c.Terminate()); });
}
abi::tresult ComponentSetIoMode(uint64_t h, int32_t mode) {
  return forward("ComponentSetIoMode", h, F, F, [&](componentImpl& c) { return result(c.SetIOMode(mode)); });
}
int32_t ComponentGetBusCount(uint64_t h, int32_t type, int32_t dir) {
  return forward("ComponentGetBusCount", h, 0, 0, [&](componentImpl& c) { return c.GetBusCount(type, dir); });
}
abi::tresult ComponentGetBusInfo(uint64_t h, int32_t type, int32_t dir, int32_t index, abi::BusInfo* info) {
  return forward("ComponentGetBusInfo", h, F, F,
                 [&](componentImpl& c) { return result(c.GetBusInfo(type, dir, index, info)); });
}
abi::tresult ComponentActivateBus(uint64_t h, int32_t type, int32_t dir, int32_t index, bool state) {
  return forward("ComponentActivateBus", h, F, F,
                 [&](componentImpl& c) { return result(c.ActivateBus(type, dir, index, state)); });
}
abi::tresult ComponentSetActive(uint64_t h, bool state) {
  return forward("ComponentSetActive", h, F, F, [&](componentImpl& c) { return result(c.SetActive(state)); });
}

abi::tresult AudioSetBusArrangements(uint64_t h, abi::SpeakerArrangement* ins, int32_t numIns,
                                     abi::SpeakerArrangement* outs, int32_t numOuts) {
  return forward("AudioSetBusArrangements", h, F, F,
                 [&](componentImpl& c) { return result(c.SetBusArrangements(ins, numIns, outs, numOuts)); });
}
abi::tresult AudioGetBusArrangement(uint64_t h, int32_t dir, int32_t index, abi::SpeakerArrangement* arr) {
  return forward("AudioGetBusArrangement", h, F, F,
                 [&](componentImpl& c) { return result(c.GetBusArrangement(dir, index, arr)); });
}
abi::tresult AudioCanProcessSampleSize(uint64_t h, int32_t size) {
  return forward("AudioCanProcessSampleSize", h, F, F,
                 [&](componentImpl& c) { return result(c.CanProcessSampleSize(size)); });
}
uint32_t AudioGetLatencySamples(uint64_t h) {
  return forward("AudioGetLatencySamples", h, 0u, 0u, [](componentImpl& c) { return c.GetLatencySamples(); });
}
abi::tresult AudioSetupProcessing(uint64_t h, abi::ProcessSetup* setup) {
  return forward("AudioSetupProcessing", h, F, F, [&](componentImpl& c) { return result(c.SetupProcessing(setup)); });
}
abi::tresult AudioSetProcessing(uint64_t h, bool state) {
  return forward("AudioSetProcessing", h, F, F, [&](componentImpl& c) { return result(c.SetProcessing(state)); });
}
componentImpl* ProcessTarget(uint64_t h) { return Guard<componentImpl*>("ProcessTarget", nullptr, [&] { return findInstance(h); }); }
abi::tresult AudioProcessOn(componentImpl* c, abi::ProcessData* data) {
  if (!c) return F;
  return Guard<abi::tresult>("AudioProcess", Ok, [&] { return result(c->Process(data)); });
}
uint32_t AudioGetTailSamples(uint64_t h) {
  return forward("AudioGetTailSamples", h, 0u, 0u, [](componentImpl& c) { return c.GetTailSamples(); });
}
uint32_t AudioGetProcessContextRequirements(uint64_t h) {
  return forward("AudioGetProcessContextRequirements", h, 0u, 0u,
                 [](componentImpl& c) { return c.GetProcessContextRequirements(); });
}

int32_t EditControllerGetParameterCount(uint64_t h) {
  return forward("EditControllerGetParameterCount", h, 0, 0, [](componentImpl& c) { return c.GetParameterCount(); });
}
abi::tresult EditControllerGetParameterInfo(uint64_t h, int32_t index, abi::ParameterInfo* info) {
  return forward("EditControllerGetParameterInfo", h, F, F,
                 [&](componentImpl& c) { return result(c.GetParameterInfo(index, info)); });
}
abi::tresult EditControllerGetParamStringByValue(uint64_t h, uint32_t id, double value, abi::TChar* text) {
  return forward("EditControllerGetParamStringByValue", h, F, F,
                 [&](componentImpl& c) { return result(c.GetParamStringByValue(id, value, text)); });
}
abi::tresult EditControllerGetParamValueByString(uint64_t h, uint32_t id, abi::TChar* text, double* value) {
  return forward("EditControllerGetParamValueByString", h, F, F,
                 [&](componentImpl& c) { return result(c.GetParamValueByString(id, text, value)); });
}
double EditControllerNormalizedParamToPlain(uint64_t h, uint32_t id, double value) {
  return forward("EditControllerNormalizedParamToPlain", h, value, 0.0,
                 [&](componentImpl& c) { return c.NormalizedParamToPlain(id, value); });
}
double EditControllerPlainParamToNormalized(uint64_t h, uint32_t id, double value) {
  return forward("EditControllerPlainParamToNormalized", h, value, 0.0,
                 [&](componentImpl& c) { return c.PlainParamToNormalized(id, value); });
}
double EditControllerGetParamNormalized(uint64_t h, uint32_t id) {
  return forward("EditControllerGetParamNormalized", h, 0.0, 0.0,
                 [&](componentImpl& c) { return c.GetParamNormalized(id); });
}
abi::tresult EditControllerSetParamNormalized(uint64_t h, uint32_t id, double value) {
  return forward("EditControllerSetParamNormalized", h, F, F,
                 [&](componentImpl& c) { return result(c.SetParamNormalized(id, value)); });
}
abi::tresult EditControllerSetComponentHandler(uint64_t h, abi::IComponentHandler* handler) {
  return forward("EditControllerSetComponentHandler", h, F, F, [&](componentImpl& c) {
    c.wrapper->setComponentHandler(handler);
    return Ok;
  });
}

int32_t HasMIDIControllerMapping(uint64_t h) {
  return forward("HasMIDIControllerMapping", h, 0, 0, [](componentImpl& c) {
    return dynamic_cast<MIDIControllerMapper*>(&c.processor()) ? 1 : 0;
  });
}

int32_t FactoryProgramListCount(uint64_t h) {
  return forward("FactoryProgramListCount", h, 0, 0, [](componentImpl& c) { return c.programList() ? 1 : 0; });
}

}  // namespace nuvrel::plugin
