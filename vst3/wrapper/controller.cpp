// The edit controller: parameter listing, conversions and values, MIDI controller mapping, and
// the notifications sent through the host's component handler.
#include "vst3/wrapper/controller.h"

#include <algorithm>
#include <cmath>

#include "framework/text/text.h"
#include "vst3/abi/units.h"
#include "vst3/wrapper/errors.h"

namespace nuvrel::plugin {

namespace {

constexpr size_t fieldUnits = 128;
constexpr uint16_t midiChannels = 16;

const abi::IComponentHandlerVtbl* table(abi::IComponentHandler* h) { return h ? h->lpVtbl : nullptr; }

void releaseHandler(abi::IComponentHandler* h) {
  if (auto* t = table(h); t && t->release) t->release(h);
}

abi::tresult restartComponent(abi::IComponentHandler* h, int32_t flags) {
  auto* t = table(h);
  return t && t->restartComponent ? t->restartComponent(h, flags) : abi::kNotImplemented;
}

// The handler's facet for iid, retained by the host, or none.
template <class I>
I* queryHandler(abi::IComponentHandler* h, const abi::InterfaceID& iid) {
  auto* t = table(h);
  if (!t || !t->queryInterface) return nullptr;
  void* out = nullptr;
  if (t->queryInterface(h, iid.data(), &out) != abi::kResultOk) return nullptr;
  return static_cast<I*>(out);
}

template <class I>
void releaseFacet(I* f) {
  if (f && f->lpVtbl && f->lpVtbl->release) f->lpVtbl->release(f);
}

// Holds a retained handler for the length of one notification.
struct heldHandler {
  abi::IComponentHandler* h;
  explicit heldHandler(componentWrapper& w) : h(w.retainComponentHandler()) {}
  ~heldHandler() { releaseHandler(h); }
  heldHandler(const heldHandler&) = delete;
  heldHandler& operator=(const heldHandler&) = delete;
};

}  // namespace

int32_t componentImpl::GetParameterCount() { return rt->Parameters().Count(); }

Error componentImpl::GetParameterInfo(int32_t index, abi::ParameterInfo* info) {
  const param::Parameter* p = rt->Parameters().GetByIndex(index);
  if (!p || !info) return vst3::ErrInvalidArgument;
  info->id = p->ID;
  text::putUTF16(info->title, fieldUnits, p->Name);
  text::putUTF16(info->shortTitle, fieldUnits, p->ShortName);
  text::putUTF16(info->units, fieldUnits, p->Unit);
  info->stepCount = p->StepCount;
  info->defaultNormalizedValue = p->DefaultValue;
  info->unitId = p->UnitID;
  info->flags = int32_t(p->Flags);
  return {};
}

Error componentImpl::GetParamStringByValue(uint32_t id, double normalized, abi::TChar* out) {
  const param::Parameter* p = rt->Parameters().Get(id);
  if (!p) return vst3::ErrInvalidArgument;
  const std::string s = p->FormatValue(normalized);
  if (out) text::putUTF16(out, fieldUnits, s);
  return {};
}

Error componentImpl::GetParamValueByString(uint32_t id, const abi::TChar* in, double* normalized) {
  const std::string s = in ? text::takeUTF16(in, fieldUnits) : std::string();
  const param::Parameter* p = rt->Parameters().Get(id);
  if (!p || !normalized) return vst3::ErrInvalidArgument;
  auto v = p->ParseValue(s);
  if (!v) return v.error();
  *normalized = *v;
  return {};
}

double componentImpl::NormalizedParamToPlain(uint32_t id, double normalized) {
  const param::Parameter* p = rt->Parameters().Get(id);
  return p ? p->Denormalize(normalized) : normalized;
}

double componentImpl::PlainParamToNormalized(uint32_t id, double plain) {
  const param::Parameter* p = rt->Parameters().Get(id);
  return p ? p->Normalize(plain) : plain;
}

abi::tresult getMidiControllerAssignment(componentImpl& c, int32_t busIndex, int16_t channel, int16_t controller,
                                         uint32_t* id) {
  auto* mapper = dynamic_cast<MIDIControllerMapper*>(&c.processor());
  if (!mapper) return abi::kResultFalse;
  const bus::Configuration* buses = c.processor().GetBuses();
  if (!buses || busIndex < 0 || busIndex >= buses->GetBusCount(bus::MediaTypeEvent, bus::DirectionInput))
    return abi::kResultFalse;
  if (uint16_t(channel) >= midiChannels || uint16_t(controller) >= abi::kCountCtrlNumber) return abi::kResultFalse;
  const auto [paramID, found] = mapper->MIDIControllerAssignment(busIndex, channel, controller);
  if (!found || paramID == abi::kNoParamId || !c.processor().GetParameters().Get(paramID)) return abi::kResultFalse;
  *id = paramID;
  return abi::kResultOk;
}

void componentWrapper::notifyParamBeginEdit(uint32_t paramID) {
  heldHandler held(*this);
  if (auto* t = table(held.h); t && t->beginEdit) t->beginEdit(held.h, paramID);
}

void componentWrapper::notifyParamPerformEdit(uint32_t paramID, double normalized) {
  heldHandler held(*this);
  if (auto* t = table(held.h); t && t->performEdit) t->performEdit(held.h, paramID, normalized);
}

void componentWrapper::notifyParamEndEdit(uint32_t paramID) {
  heldHandler held(*this);
  if (auto* t = table(held.h); t && t->endEdit) t->endEdit(held.h, paramID);
}

void componentWrapper::notifyLatencyChanged() {
  heldHandler held(*this);
  if (held.h) restartComponent(held.h, abi::kLatencyChanged);
}

void componentWrapper::notifyParamValuesChanged() {
  heldHandler held(*this);
  if (!held.h) return;
  if (!habits.valuesToldByEdits) {
    restartComponent(held.h, abi::kParamValuesChanged);
    return;
  }
  auto* t = table(held.h);
  if (!t || !t->performEdit) return;
  param::Registry& params = component->instance().Parameters();
  for (int32_t i = 0; i < params.Count(); ++i) {
    const param::Parameter* p = params.GetByIndex(i);
    if (p && (p->Flags & param::IsReadOnly) == 0) t->performEdit(held.h, p->ID, p->GetNormalized());
  }
}

void componentWrapper::notifyProgramListChanged(int32_t listID) {
  heldHandler held(*this);
  if (!held.h) return;
  abi::tresult r = abi::kNotImplemented;
  if (auto* units = queryHandler<abi::IUnitHandler>(held.h, abi::IUnitHandlerIID)) {
    if (units->lpVtbl && units->lpVtbl->notifyProgramListChange)
      r = units->lpVtbl->notifyProgramListChange(units, listID, -1);
    releaseFacet(units);
  }
  if (r != abi::kResultOk) restartComponent(held.h, abi::kParamTitlesChanged);
}

Error componentWrapper::markEditorDirty() {
  heldHandler held(*this);
  if (!held.h) return vst3::ErrNotImplemented;
  abi::tresult r = abi::kNotImplemented;
  if (auto* h2 = queryHandler<abi::IComponentHandler2>(held.h, abi::IComponentHandler2IID)) {
    if (h2->lpVtbl && h2->lpVtbl->setDirty) r = h2->lpVtbl->setDirty(h2, 1);
    releaseFacet(h2);
  }
  return r == abi::kResultOk ? Error() : vst3::ErrNotImplemented;
}

}  // namespace nuvrel::plugin
