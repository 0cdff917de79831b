// Forwarding calls for state, MIDI mapping and the factory program list.
#include <cstring>

#include "framework/text/text.h"
#include "vst3/wrapper/controller.h"
#include "vst3/wrapper/forward.h"
#include "vst3/wrapper/forwarding.h"

namespace nuvrel::plugin {

namespace {

constexpr abi::tresult F = abi::kResultFalse;
constexpr abi::tresult Ok = abi::kResultOk;
constexpr size_t fieldUnits = 128;

}  // namespace

abi::tresult ComponentSetState(uint64_t h, abi::IBStream* stream) {
  return forward("ComponentSetState", h, F, F, [&](componentImpl& c) { return result(componentSetState(c, stream)); });
}
abi::tresult ComponentGetState(uint64_t h, abi::IBStream* stream) {
  return forward("ComponentGetState", h, F, F, [&](componentImpl& c) { return result(componentGetState(c, stream)); });
}

abi::tresult EditControllerSetComponentState(uint64_t h, abi::IBStream* stream) {
  return forward("EditControllerSetComponentState", h, F, F,
                 [&](componentImpl& c) { return result(controllerSetComponentState(c, stream)); });
}
abi::tresult EditControllerSetState(uint64_t h, abi::IBStream* stream) {
  return forward("EditControllerSetState", h, F, F,
                 [&](componentImpl& c) { return result(controllerSetState(c, stream)); });
}
abi::tresult EditControllerGetState(uint64_t h, abi::IBStream* stream) {
  return forward("EditControllerGetState", h, F, F,
                 [&](componentImpl& c) { return result(controllerGetState(c, stream)); });
}

abi::tresult GetMIDIControllerAssignment(uint64_t h, int32_t bus, int16_t channel, int16_t controller,
                                         uint32_t* id) {
  if (!id) return abi::kInvalidArgument;
  return forward("GetMIDIControllerAssignment", h, F, F,
                 [&](componentImpl& c) { return getMidiControllerAssignment(c, bus, channel, controller, id); });
}

abi::tresult FactoryProgramListInfo(uint64_t h, int32_t index, abi::ProgramListInfo* info) {
  if (index != 0 || !info) return abi::kInvalidArgument;
  return forward("FactoryProgramListInfo", h, F, F, [&](componentImpl& c) {
    const runtime::FactoryPrograms* p = c.programList();
    if (!p) return F;
    std::memset(info, 0, sizeof *info);
    info->id = p->list.ID;
    info->programCount = p->count();
    text::putUTF16(info->name, fieldUnits, p->list.Name);
    return Ok;
  });
}

abi::tresult FactoryProgramUnitInfo(uint64_t h, int32_t index, abi::UnitInfo* info) {
  if (index != 0 || !info) return abi::kInvalidArgument;
  return forward("FactoryProgramUnitInfo", h, F, F, [&](componentImpl& c) {
    const runtime::FactoryPrograms* p = c.programList();
    if (!p) return F;
    info->id = 0;
    info->parentUnitId = abi::kNoParentUnitId;
    text::putUTF16(info->name, fieldUnits, p->list.Name);
    info->programListId = p->list.ID;
    return Ok;
  });
}

abi::tresult FactoryProgramName(uint64_t h, int32_t listID, int32_t index, abi::TChar* name) {
  if (!name) return abi::kInvalidArgument;
  return forward("FactoryProgramName", h, F, F, [&](componentImpl& c) {
    const runtime::FactoryPrograms* p = c.programList();
    if (!p || listID != p->list.ID || index < 0 || index >= p->count()) return F;
    text::putUTF16(name, fieldUnits, p->name(index));
    return Ok;
  });
}

}  // namespace nuvrel::plugin
