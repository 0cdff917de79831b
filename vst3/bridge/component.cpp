// The component object's function tables. Every method only passes its handle and arguments
// on to the forwarding calls; a VST3 boolean is true when its low byte is not 0.
#include <new>

#include "vst3/bridge/component_object.h"
#include "vst3/wrapper/forward.h"

namespace nuvrel::bridge {

namespace fwd = nuvrel::plugin;

namespace {

ComponentObject* of(abi::IComponent* self) { return reinterpret_cast<ComponentObject*>(self); }
ComponentObject* of(abi::IAudioProcessor* self) { return reinterpret_cast<AudioProcessorInterface*>(self)->component; }
ComponentObject* of(abi::IEditController* self) { return reinterpret_cast<EditControllerInterface*>(self)->component; }
ComponentObject* of(abi::IMidiMapping* self) { return reinterpret_cast<MIDIMappingInterface*>(self)->component; }
ComponentObject* of(abi::IProcessContextRequirements* self) {
  return reinterpret_cast<ContextRequirementsInterface*>(self)->component;
}
uint64_t handle(auto* self) { return of(self)->componentHandle; }
bool on(abi::TBool b) { return (b & 0xFF) != 0; }

template <class T>
abi::tresult query(T* self, const abi::TUID iid, void** out) {
  return componentQueryInterface(of(self), iid, out);
}
template <class T>
uint32_t addRef(T* self) {
  return componentAddRef(of(self));
}
template <class T>
uint32_t release(T* self) {
  return componentRelease(of(self));
}

const abi::IComponentVtbl componentVtbl = {
    query<abi::IComponent>,
    addRef<abi::IComponent>,
    release<abi::IComponent>,
    [](abi::IComponent* s, abi::FUnknown* context) { return fwd::ComponentInitialize(handle(s), context); },
    [](abi::IComponent* s) { return fwd::ComponentTerminate(handle(s)); },
    [](abi::IComponent*, abi::TUID) { return abi::kNotImplemented; },
    [](abi::IComponent* s, abi::IoMode mode) { return fwd::ComponentSetIoMode(handle(s), mode); },
    [](abi::IComponent* s, abi::MediaType t, abi::BusDirection d) { return fwd::ComponentGetBusCount(handle(s), t, d); },
    [](abi::IComponent* s, abi::MediaType t, abi::BusDirection d, int32_t i, abi::BusInfo* info) {
      return fwd::ComponentGetBusInfo(handle(s), t, d, i, info);
    },
    [](abi::IComponent*, abi::RoutingInfo*, abi::RoutingInfo*) { return abi::kNotImplemented; },
    [](abi::IComponent* s, abi::MediaType t, abi::BusDirection d, int32_t i, abi::TBool state) {
      return fwd::ComponentActivateBus(handle(s), t, d, i, on(state));
    },
    [](abi::IComponent* s, abi::TBool state) { return fwd::ComponentSetActive(handle(s), on(state)); },
    [](abi::IComponent* s, abi::IBStream* st) { return fwd::ComponentSetState(handle(s), st); },
    [](abi::IComponent* s, abi::IBStream* st) { return fwd::ComponentGetState(handle(s), st); },
};

const abi::IAudioProcessorVtbl audioProcessorVtbl = {
    query<abi::IAudioProcessor>,
    addRef<abi::IAudioProcessor>,
    release<abi::IAudioProcessor>,
    [](abi::IAudioProcessor* s, abi::SpeakerArrangement* ins, int32_t ni, abi::SpeakerArrangement* outs, int32_t no) {
      return fwd::AudioSetBusArrangements(handle(s), ins, ni, outs, no);
    },
    [](abi::IAudioProcessor* s, abi::BusDirection d, int32_t i, abi::SpeakerArrangement* a) {
      return fwd::AudioGetBusArrangement(handle(s), d, i, a);
    },
    [](abi::IAudioProcessor* s, int32_t size) { return fwd::AudioCanProcessSampleSize(handle(s), size); },
    [](abi::IAudioProcessor* s) { return fwd::AudioGetLatencySamples(handle(s)); },
    [](abi::IAudioProcessor* s, abi::ProcessSetup* setup) { return fwd::AudioSetupProcessing(handle(s), setup); },
    [](abi::IAudioProcessor* s, abi::TBool state) { return fwd::AudioSetProcessing(handle(s), on(state)); },
    [](abi::IAudioProcessor* s, abi::ProcessData* data) { return fwd::AudioProcessOn(of(s)->processTarget, data); },
    [](abi::IAudioProcessor* s) { return fwd::AudioGetTailSamples(handle(s)); },
};

const abi::IEditControllerVtbl editControllerVtbl = {
    query<abi::IEditController>,
    addRef<abi::IEditController>,
    release<abi::IEditController>,
    [](abi::IEditController*, abi::FUnknown*) { return abi::kResultOk; },
    [](abi::IEditController*) { return abi::kResultOk; },
    [](abi::IEditController* s, abi::IBStream* st) { return fwd::EditControllerSetComponentState(handle(s), st); },
    [](abi::IEditController* s, abi::IBStream* st) { return fwd::EditControllerSetState(handle(s), st); },
    [](abi::IEditController* s, abi::IBStream* st) { return fwd::EditControllerGetState(handle(s), st); },
    [](abi::IEditController* s) { return fwd::EditControllerGetParameterCount(handle(s)); },
    [](abi::IEditController* s, int32_t i, abi::ParameterInfo* info) {
      return fwd::EditControllerGetParameterInfo(handle(s), i, info);
    },
    [](abi::IEditController* s, abi::ParamID id, abi::ParamValue v, abi::TChar* text) {
      return fwd::EditControllerGetParamStringByValue(handle(s), id, v, text);
    },
    [](abi::IEditController* s, abi::ParamID id, abi::TChar* text, abi::ParamValue* v) {
      return fwd::EditControllerGetParamValueByString(handle(s), id, text, v);
    },
    [](abi::IEditController* s, abi::ParamID id, abi::ParamValue v) {
      return fwd::EditControllerNormalizedParamToPlain(handle(s), id, v);
    },
    [](abi::IEditController* s, abi::ParamID id, abi::ParamValue v) {
      return fwd::EditControllerPlainParamToNormalized(handle(s), id, v);
    },
    [](abi::IEditController* s, abi::ParamID id) { return fwd::EditControllerGetParamNormalized(handle(s), id); },
    [](abi::IEditController* s, abi::ParamID id, abi::ParamValue v) {
      return fwd::EditControllerSetParamNormalized(handle(s), id, v);
    },
    [](abi::IEditController* s, abi::IComponentHandler* h) {
      return fwd::EditControllerSetComponentHandler(handle(s), h);
    },
    [](abi::IEditController* s, abi::FIDString name) -> abi::IPlugView* {
      return newPlugView(handle(s), reinterpret_cast<abi::FUnknown*>(&of(s)->editController), name);
    },
};

const abi::IMidiMappingVtbl midiMappingVtbl = {
    query<abi::IMidiMapping>,
    addRef<abi::IMidiMapping>,
    release<abi::IMidiMapping>,
    [](abi::IMidiMapping* s, int32_t bus, int16_t channel, abi::CtrlNumber ctrl, abi::ParamID* id) {
      return fwd::GetMIDIControllerAssignment(handle(s), bus, channel, ctrl, id);
    },
};

const abi::IProcessContextRequirementsVtbl contextRequirementsVtbl = {
    query<abi::IProcessContextRequirements>,
    addRef<abi::IProcessContextRequirements>,
    release<abi::IProcessContextRequirements>,
    [](abi::IProcessContextRequirements* s) { return fwd::AudioGetProcessContextRequirements(handle(s)); },
};

}  // namespace

ComponentObject* newComponentObject(uint64_t h) {
  auto* obj = new (std::nothrow) ComponentObject{};
  if (!obj) return nullptr;
  obj->lpVtbl = &componentVtbl;
  obj->audioProcessor = {&audioProcessorVtbl, obj};
  obj->editController = {&editControllerVtbl, obj};
  obj->midiMapping = {&midiMappingVtbl, obj};
  obj->contextRequirements = {&contextRequirementsVtbl, obj};
  obj->programs = {&programInfoVtbl, reinterpret_cast<abi::FUnknown*>(obj), h};
  obj->refCount.store(1);
  obj->componentHandle = h;
  obj->processTarget = fwd::ProcessTarget(h);
  return obj;
}

abi::tresult componentQueryInterface(ComponentObject* obj, const abi::TUID iid, void** out) {
  if (!iid || !out) return abi::kInvalidArgument;
  void* found = nullptr;
  if (abi::SameID(iid, abi::FUnknownIID) || abi::SameID(iid, abi::IPluginBaseIID) ||
      abi::SameID(iid, abi::IComponentIID)) {
    found = obj;
  } else if (abi::SameID(iid, abi::IAudioProcessorIID)) {
    found = &obj->audioProcessor;
  } else if (abi::SameID(iid, abi::IProcessContextRequirementsIID)) {
    found = &obj->contextRequirements;
  } else if (abi::SameID(iid, abi::IEditControllerIID)) {
    found = &obj->editController;
  } else if (abi::SameID(iid, abi::IUnitInfoIID)) {
    if (fwd::FactoryProgramListCount(obj->componentHandle) == 1) found = &obj->programs;
  } else if (abi::SameID(iid, abi::IMidiMappingIID)) {
    if (fwd::HasMIDIControllerMapping(obj->componentHandle) == 1) found = &obj->midiMapping;
  }
  *out = found;
  if (!found) return abi::kNoInterface;
  obj->refCount.fetch_add(1);
  return abi::kResultOk;
}

uint32_t componentAddRef(ComponentObject* obj) { return uint32_t(obj->refCount.fetch_add(1) + 1); }

uint32_t componentRelease(ComponentObject* obj) {
  const int32_t left = obj->refCount.fetch_sub(1) - 1;
  if (left == 0) {
    fwd::ReleaseComponent(obj->componentHandle);
    delete obj;
  }
  return uint32_t(left);
}

}  // namespace nuvrel::bridge
