// The module's exports and its one shared factory object.
#include <atomic>
#include <cstring>
#include <iterator>
#include <new>
#include <string>

#include "framework/plugin/classes.h"
#include "framework/plugin/guard.h"
#include "framework/text/text.h"
#include "vst3/abi/factory.h"
#include "vst3/bridge/component_object.h"
#include "vst3/wrapper/forward.h"

namespace nuvrel::bridge {

// Defined by the module's entry file: registers its product.
void registerModule();

struct PluginFactory {
  const abi::IPluginFactory3Vtbl* lpVtbl;
  std::atomic<int32_t> refCount;
};

namespace {

std::atomic<PluginFactory*> globalFactory{nullptr};

PluginFactory* of(abi::IPluginFactory3* self) { return reinterpret_cast<PluginFactory*>(self); }

abi::tresult factoryQueryInterface(abi::IPluginFactory3* self, const abi::TUID iid, void** out) {
  if (!iid || !out) return abi::kInvalidArgument;
  for (const abi::InterfaceID* id :
       {&abi::FUnknownIID, &abi::IPluginFactoryIID, &abi::IPluginFactory2IID, &abi::IPluginFactory3IID}) {
    if (!abi::SameID(iid, *id)) continue;
    *out = self;
    of(self)->refCount.fetch_add(1);
    return abi::kResultOk;
  }
  *out = nullptr;
  return abi::kNoInterface;
}

uint32_t factoryAddRef(abi::IPluginFactory3* self) { return uint32_t(of(self)->refCount.fetch_add(1) + 1); }

uint32_t factoryRelease(abi::IPluginFactory3* self) {
  PluginFactory* f = of(self);
  const int32_t left = f->refCount.fetch_sub(1) - 1;
  if (left == 0) {
    PluginFactory* expected = f;
    globalFactory.compare_exchange_strong(expected, nullptr);
    delete f;
  }
  return uint32_t(left);
}

abi::tresult getFactoryInfo(abi::IPluginFactory3*, abi::PFactoryInfo* info) {
  if (!info) return abi::kInvalidArgument;
  return plugin::Guard<abi::tresult>("GetFactoryInfo", abi::kResultOk, [&] {
    const plugin::FactoryInfo& fi = plugin::GetFactoryInfo();
    text::copyStringToChar8(info->vendor, sizeof info->vendor, fi.Vendor);
    text::copyStringToChar8(info->url, sizeof info->url, fi.URL);
    text::copyStringToChar8(info->email, sizeof info->email, fi.Email);
    info->flags = abi::kUnicode;
    return abi::kResultOk;
  });
}

int32_t countClasses(abi::IPluginFactory3*) {
  return plugin::Guard<int32_t>("CountClasses", 0, [] {
    const plugin::ClassList* c = plugin::Classes();
    return c ? int32_t(c->size()) : 0;
  });
}

// The three class-info calls share one shape: check the record, zero it, find the class and
// let fill write what the record holds. Faults answer kResultFalse.
template <class Record, class Fill>
abi::tresult classInfo(const char* label, int32_t index, Record* info, Fill fill) {
  if (!info) return abi::kInvalidArgument;
  return plugin::Guard<abi::tresult>(label, abi::kResultFalse, [&] {
    std::memset(info, 0, sizeof *info);
    const plugin::ClassList* c = plugin::Classes();
    if (!c || index < 0 || size_t(index) >= c->size()) return abi::kResultFalse;
    const plugin::factoryClass& fc = (*c)[size_t(index)];
    std::memcpy(info->cid, fc.cid.data(), 16);
    info->cardinality = abi::kManyInstances;
    std::memcpy(info->category, abi::kAudioEffectClassCategory, std::strlen(abi::kAudioEffectClassCategory));
    fill(fc);
    return abi::kResultOk;
  });
}

// A class without a vendor of its own is filed under the factory's.
const std::string& classVendor(const plugin::factoryClass& fc) {
  return fc.info.Vendor.empty() ? plugin::GetFactoryInfo().Vendor : fc.info.Vendor;
}

abi::tresult getClassInfo(abi::IPluginFactory3*, int32_t index, abi::PClassInfo* info) {
  return classInfo("GetClassInfo", index, info, [&](const plugin::factoryClass& fc) {
    text::copyStringToChar8(info->name, sizeof info->name, fc.info.Name);
  });
}

abi::tresult getClassInfo2(abi::IPluginFactory3*, int32_t index, abi::PClassInfo2* info) {
  return classInfo("GetClassInfo2", index, info, [&](const plugin::factoryClass& fc) {
    text::copyStringToChar8(info->name, sizeof info->name, fc.info.Name);
    text::copyStringToChar8(info->subCategories, sizeof info->subCategories, fc.info.Category);
    text::copyStringToChar8(info->vendor, sizeof info->vendor, classVendor(fc));
    text::copyStringToChar8(info->version, sizeof info->version, fc.info.Version);
    text::copyStringToChar8(info->sdkVersion, sizeof info->sdkVersion, abi::kInterfaceVersionString);
  });
}

abi::tresult getClassInfoUnicode(abi::IPluginFactory3*, int32_t index, abi::PClassInfoW* info) {
  return classInfo("GetClassInfoUnicode", index, info, [&](const plugin::factoryClass& fc) {
    text::putUTF16(info->name, std::size(info->name), fc.info.Name);
    text::copyStringToChar8(info->subCategories, sizeof info->subCategories, fc.info.Category);
    text::putUTF16(info->vendor, std::size(info->vendor), classVendor(fc));
    text::putUTF16(info->version, std::size(info->version), fc.info.Version);
    text::putUTF16(info->sdkVersion, std::size(info->sdkVersion), abi::kInterfaceVersionString);
  });
}

// The module needs nothing from the host's context.
abi::tresult setHostContext(abi::IPluginFactory3*, abi::FUnknown*) { return abi::kResultOk; }

abi::tresult createInstance(abi::IPluginFactory3*, abi::FIDString cid, abi::FIDString iid, void** out) {
  if (!out) return abi::kInvalidArgument;
  *out = nullptr;
  if (!cid || !iid) return abi::kInvalidArgument;
  const uint64_t handle = plugin::CreateInstance(cid);
  if (handle == 0) return abi::kNoInterface;
  ComponentObject* obj = newComponentObject(handle);
  if (!obj) {
    plugin::ReleaseComponent(handle);
    return abi::kNoInterface;
  }
  const abi::tresult r = componentQueryInterface(obj, iid, out);
  componentRelease(obj);
  if (r != abi::kResultOk) {
    *out = nullptr;
    return abi::kNoInterface;
  }
  return abi::kResultOk;
}

const abi::IPluginFactory3Vtbl factoryVtbl = {
    factoryQueryInterface, factoryAddRef,      factoryRelease,      getFactoryInfo, countClasses,
    getClassInfo,          createInstance,     getClassInfo2,       getClassInfoUnicode, setHostContext,
};

}  // namespace

// The module's registration runs once, at the first export, when every static object of the
// library is constructed: registering from a static initializer could meet sentinels and
// tables of other files not yet built.
void waitForStartup() {
  static const bool started = [] {
    plugin::GuardVoid("ModuleStartup", [] { registerModule(); });
    return true;
  }();
  (void)started;
}

}  // namespace nuvrel::bridge

extern "C" {

__attribute__((visibility("default"))) bool ModuleEntry(void*) {
  nuvrel::bridge::waitForStartup();
  return true;
}

__attribute__((visibility("default"))) bool ModuleExit() {
  nuvrel::bridge::waitForStartup();
  return true;
}

__attribute__((visibility("default"))) nuvrel::abi::IPluginFactory* GetPluginFactory() {
  using nuvrel::bridge::PluginFactory;
  using nuvrel::bridge::globalFactory;
  nuvrel::bridge::waitForStartup();
  if (PluginFactory* f = globalFactory.load()) {
    f->refCount.fetch_add(1);
    return reinterpret_cast<nuvrel::abi::IPluginFactory*>(f);
  }
  auto* f = new (std::nothrow) PluginFactory{&nuvrel::bridge::factoryVtbl, {1}};
  if (!f) return nullptr;
  // Two simultaneous first calls: the one that loses takes a reference on the winner's object.
  PluginFactory* expected = nullptr;
  if (!globalFactory.compare_exchange_strong(expected, f)) {
    delete f;
    expected->refCount.fetch_add(1);
    return reinterpret_cast<nuvrel::abi::IPluginFactory*>(expected);
  }
  return reinterpret_cast<nuvrel::abi::IPluginFactory*>(f);
}

}
