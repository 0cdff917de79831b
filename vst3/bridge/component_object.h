#pragma once
// The binary-interface object of one instance. The object and each facet begin with a table
// pointer, so every facet is itself a valid interface pointer; all share one count.
#include <atomic>
#include <cstdint>

#include "vst3/abi/base.h"
#include "vst3/abi/controller.h"
#include "vst3/abi/processor.h"
#include "vst3/abi/units.h"
#include "vst3/abi/view.h"

namespace nuvrel::plugin {
class componentImpl;
}

namespace nuvrel::bridge {

struct ComponentObject;

struct AudioProcessorInterface {
  const abi::IAudioProcessorVtbl* lpVtbl;
  ComponentObject* component;
};

struct EditControllerInterface {
  const abi::IEditControllerVtbl* lpVtbl;
  ComponentObject* component;
};

struct MIDIMappingInterface {
  const abi::IMidiMappingVtbl* iface;
  ComponentObject* component;
};

struct ContextRequirementsInterface {
  const abi::IProcessContextRequirementsVtbl* lpVtbl;
  ComponentObject* component;
};

struct ProgramInfoInterface {
  const abi::IUnitInfoVtbl* iface;
  abi::FUnknown* owner;
  uint64_t componentID;
};

struct ComponentObject {
  const abi::IComponentVtbl* lpVtbl;
  AudioProcessorInterface audioProcessor;
  EditControllerInterface editController;
  MIDIMappingInterface midiMapping;
  ContextRequirementsInterface contextRequirements;
  ProgramInfoInterface programs;
  std::atomic<int32_t> refCount;
  uint64_t componentHandle;
  // The instance itself, for process: it lives as long as this object does.
  plugin::componentImpl* processTarget;
};

extern const abi::IUnitInfoVtbl programInfoVtbl;

// A new object with count 1 around a registered instance, or none when memory runs out.
ComponentObject* newComponentObject(uint64_t handle);
abi::tresult componentQueryInterface(ComponentObject* obj, const abi::TUID iid, void** out);
uint32_t componentAddRef(ComponentObject* obj);
uint32_t componentRelease(ComponentObject* obj);

// The "editor" view of an instance for its controller facet, holding a reference on it; none for
// another view name or a class without an editor.
abi::IPlugView* newPlugView(uint64_t handle, abi::FUnknown* controller, abi::FIDString name);

}  // namespace nuvrel::bridge
