// The IUnitInfo facet: one root unit with the instance's factory program list.
#include "vst3/bridge/component_object.h"
#include "vst3/wrapper/forward.h"

namespace nuvrel::bridge {

namespace fwd = nuvrel::plugin;

namespace {

ProgramInfoInterface* facet(abi::IUnitInfo* self) { return reinterpret_cast<ProgramInfoInterface*>(self); }

abi::tresult queryInterface(abi::IUnitInfo* self, const abi::TUID iid, void** obj) {
  abi::FUnknown* owner = facet(self)->owner;
  return owner->lpVtbl->queryInterface(owner, iid, obj);
}
uint32_t addRef(abi::IUnitInfo* self) {
  abi::FUnknown* owner = facet(self)->owner;
  return owner->lpVtbl->addRef(owner);
}
uint32_t release(abi::IUnitInfo* self) {
  abi::FUnknown* owner = facet(self)->owner;
  return owner->lpVtbl->release(owner);
}

int32_t getUnitCount(abi::IUnitInfo*) { return 1; }
abi::tresult getUnitInfo(abi::IUnitInfo* self, int32_t index, abi::UnitInfo* info) {
  return fwd::FactoryProgramUnitInfo(facet(self)->componentID, index, info);
}
int32_t getProgramListCount(abi::IUnitInfo* self) { return fwd::FactoryProgramListCount(facet(self)->componentID); }
abi::tresult getProgramListInfo(abi::IUnitInfo* self, int32_t index, abi::ProgramListInfo* info) {
  return fwd::FactoryProgramListInfo(facet(self)->componentID, index, info);
}
abi::tresult getProgramName(abi::IUnitInfo* self, abi::ProgramListID listID, int32_t index, abi::TChar* name) {
  return fwd::FactoryProgramName(facet(self)->componentID, listID, index, name);
}
abi::tresult getProgramInfo(abi::IUnitInfo*, abi::ProgramListID, int32_t, abi::CString, abi::TChar*) {
  return abi::kResultFalse;
}
abi::tresult hasProgramPitchNames(abi::IUnitInfo*, abi::ProgramListID, int32_t) { return abi::kResultFalse; }
abi::tresult getProgramPitchName(abi::IUnitInfo*, abi::ProgramListID, int32_t, int16_t, abi::TChar*) {
  return abi::kResultFalse;
}
abi::UnitID getSelectedUnit(abi::IUnitInfo*) { return 0; }
abi::tresult selectUnit(abi::IUnitInfo*, abi::UnitID unit) {
  return unit == 0 ? abi::kResultOk : abi::kInvalidArgument;
}
abi::tresult getUnitByBus(abi::IUnitInfo*, abi::MediaType, abi::BusDirection, int32_t, int32_t, abi::UnitID*) {
  return abi::kResultFalse;
}
abi::tresult setUnitProgramData(abi::IUnitInfo*, int32_t, int32_t, abi::IBStream*) { return abi::kNotImplemented; }

}  // namespace

extern const abi::IUnitInfoVtbl programInfoVtbl;
const abi::IUnitInfoVtbl programInfoVtbl = {
    queryInterface,     addRef,         release,    getUnitCount,   getUnitInfo,
    getProgramListCount, getProgramListInfo, getProgramName, getProgramInfo, hasProgramPitchNames,
    getProgramPitchName, getSelectedUnit, selectUnit, getUnitByBus,  setUnitProgramData,
};

}  // namespace nuvrel::bridge
