#pragma once
// Host objects for the controller, program list and state tests: a component handler that may
// also offer IComponentHandler2 and IUnitHandler, and an in-memory IBStream with failure switches.
#include <utility>
#include <vector>

#include "vst3/abi/base.h"
#include "vst3/abi/controller.h"
#include "vst3/abi/units.h"
#include "vst3/wrapper/fakestream_test.h"

namespace nuvrel::plugin::testing {

struct fakeHandler {
  struct handler2 {
    const abi::IComponentHandler2Vtbl* lpVtbl;
    fakeHandler* owner;
  };
  struct unitHandler {
    const abi::IUnitHandlerVtbl* lpVtbl;
    fakeHandler* owner;
  };

  abi::IComponentHandler base{&vtbl};
  handler2 second{&vtbl2, this};
  unitHandler units{&unitVtbl, this};

  bool offersHandler2 = false;
  bool offersUnitHandler = false;
  abi::tresult setDirtyResult = abi::kResultOk;
  abi::tresult programListResult = abi::kResultOk;

  int refs = 0;  // references taken and not yet given back, over all facets
  std::vector<uint32_t> begins, ends;
  std::vector<std::pair<uint32_t, double>> performs;
  std::vector<int32_t> restarts;
  std::vector<std::pair<int32_t, int32_t>> programListChanges;
  int dirtyCalls = 0;

  abi::IComponentHandler* handler() { return &base; }

  static fakeHandler* self(abi::IComponentHandler* h) { return reinterpret_cast<fakeHandler*>(h); }

  static abi::tresult query(abi::IComponentHandler* h, const abi::TUID iid, void** out) {
    fakeHandler* f = self(h);
    *out = nullptr;
    if (f->offersHandler2 && abi::SameID(iid, abi::IComponentHandler2IID)) *out = &f->second;
    if (f->offersUnitHandler && abi::SameID(iid, abi::IUnitHandlerIID)) *out = &f->units;
    if (!*out) return abi::kNoInterface;
    f->refs++;
    return abi::kResultOk;
  }
  static uint32_t addRef(abi::IComponentHandler* h) { return uint32_t(++self(h)->refs); }
  static uint32_t release(abi::IComponentHandler* h) { return uint32_t(--self(h)->refs); }
  static abi::tresult beginEdit(abi::IComponentHandler* h, abi::ParamID id) {
    self(h)->begins.push_back(id);
    return abi::kResultOk;
  }
  static abi::tresult performEdit(abi::IComponentHandler* h, abi::ParamID id, double v) {
    self(h)->performs.push_back({id, v});
    return abi::kResultOk;
  }
  static abi::tresult endEdit(abi::IComponentHandler* h, abi::ParamID id) {
    self(h)->ends.push_back(id);
    return abi::kResultOk;
  }
  static abi::tresult restart(abi::IComponentHandler* h, int32_t flags) {
    self(h)->restarts.push_back(flags);
    return abi::kResultOk;
  }
  static inline const abi::IComponentHandlerVtbl vtbl = {query, addRef, release, beginEdit, performEdit, endEdit,
                                                         restart};

  static fakeHandler* owner2(abi::IComponentHandler2* h) { return reinterpret_cast<handler2*>(h)->owner; }
  static inline const abi::IComponentHandler2Vtbl vtbl2 = {
      [](abi::IComponentHandler2* h, const abi::TUID iid, void** out) { return query(&owner2(h)->base, iid, out); },
      [](abi::IComponentHandler2* h) { return uint32_t(++owner2(h)->refs); },
      [](abi::IComponentHandler2* h) { return uint32_t(--owner2(h)->refs); },
      [](abi::IComponentHandler2* h, abi::TBool) {
        owner2(h)->dirtyCalls++;
        return owner2(h)->setDirtyResult;
      },
      nullptr, nullptr, nullptr};

  static fakeHandler* ownerU(abi::IUnitHandler* h) { return reinterpret_cast<unitHandler*>(h)->owner; }
  static inline const abi::IUnitHandlerVtbl unitVtbl = {
      [](abi::IUnitHandler* h, const abi::TUID iid, void** out) { return query(&ownerU(h)->base, iid, out); },
      [](abi::IUnitHandler* h) { return uint32_t(++ownerU(h)->refs); },
      [](abi::IUnitHandler* h) { return uint32_t(--ownerU(h)->refs); },
      nullptr,
      [](abi::IUnitHandler* h, abi::ProgramListID list, int32_t program) {
        ownerU(h)->programListChanges.push_back({list, program});
        return ownerU(h)->programListResult;
      }};
};

using vst3::testing::fakeStream;

}  // namespace nuvrel::plugin::testing
