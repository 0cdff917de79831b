#pragma once
// The module's factory: its information, the class records and the three factory tables,
// and the module's exports.
#include "vst3/abi/base.h"

namespace nuvrel::abi {

// PFactoryInfo
inline constexpr int32 kFactoryNoFlags = 0;
inline constexpr int32 kClassesDiscardable = 1 << 0;
inline constexpr int32 kLicenseCheck = 1 << 1;
inline constexpr int32 kComponentNonDiscardable = 1 << 3;
inline constexpr int32 kUnicode = 1 << 4;
inline constexpr int kFactoryURLSize = 256;
inline constexpr int kFactoryEmailSize = 128;
inline constexpr int kFactoryNameSize = 64;

// PClassInfo
inline constexpr int32 kManyInstances = 0x7FFFFFFF;
inline constexpr int kClassCategorySize = 32;
inline constexpr int kClassNameSize = 64;
inline constexpr const char* kAudioEffectClassCategory = "Audio Module Class";

// PClassInfo2 and PClassInfoW
inline constexpr int kClassVendorSize = 64;
inline constexpr int kClassVersionSize = 64;
inline constexpr int kClassSubCategoriesSize = 128;
// The interface version these records follow, reported to hosts as each class's SDK version.
inline constexpr const char* kInterfaceVersionString = "VST 3.7.2";

struct PFactoryInfo {
  char8 vendor[kFactoryNameSize];
  char8 url[kFactoryURLSize];
  char8 email[kFactoryEmailSize];
  int32 flags;
};

struct PClassInfo {
  TUID cid;
  int32 cardinality;
  char8 category[kClassCategorySize];
  char8 name[kClassNameSize];
};

struct PClassInfo2 {
  TUID cid;
  int32 cardinality;
  char8 category[kClassCategorySize];
  char8 name[kClassNameSize];
  uint32 classFlags;
  char8 subCategories[kClassSubCategoriesSize];
  char8 vendor[kClassVendorSize];
  char8 version[kClassVersionSize];
  char8 sdkVersion[kClassVersionSize];
};

struct PClassInfoW {
  TUID cid;
  int32 cardinality;
  char8 category[kClassCategorySize];
  char16 name[kClassNameSize];
  uint32 classFlags;
  char8 subCategories[kClassSubCategoriesSize];
  char16 vendor[kClassVendorSize];
  char16 version[kClassVersionSize];
  char16 sdkVersion[kClassVersionSize];
};

static_assert(sizeof(PFactoryInfo) == 452 && sizeof(PClassInfo) == 116);
static_assert(sizeof(PClassInfo2) == 440 && sizeof(PClassInfoW) == 696);

struct IPluginFactory;
struct IPluginFactory2;
struct IPluginFactory3;

inline constexpr InterfaceID IPluginFactoryIID = MakeInterfaceID(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
struct IPluginFactoryVtbl {
  tresult (*queryInterface)(IPluginFactory* self, const TUID iid, void** obj);
  uint32 (*addRef)(IPluginFactory* self);
  uint32 (*release)(IPluginFactory* self);
  tresult (*getFactoryInfo)(IPluginFactory* self, PFactoryInfo* info);
  int32 (*countClasses)(IPluginFactory* self);
  tresult (*getClassInfo)(IPluginFactory* self, int32 index, PClassInfo* info);
  tresult (*createInstance)(IPluginFactory* self, FIDString cid, FIDString iid, void** obj);
};
struct IPluginFactory {
  const IPluginFactoryVtbl* lpVtbl;
};

inline constexpr InterfaceID IPluginFactory2IID = MakeInterfaceID(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
struct IPluginFactory2Vtbl {
  tresult (*queryInterface)(IPluginFactory2* self, const TUID iid, void** obj);
  uint32 (*addRef)(IPluginFactory2* self);
  uint32 (*release)(IPluginFactory2* self);
  tresult (*getFactoryInfo)(IPluginFactory2* self, PFactoryInfo* info);
  int32 (*countClasses)(IPluginFactory2* self);
  tresult (*getClassInfo)(IPluginFactory2* self, int32 index, PClassInfo* info);
  tresult (*createInstance)(IPluginFactory2* self, FIDString cid, FIDString iid, void** obj);
  tresult (*getClassInfo2)(IPluginFactory2* self, int32 index, PClassInfo2* info);
};
struct IPluginFactory2 {
  const IPluginFactory2Vtbl* lpVtbl;
};

inline constexpr InterfaceID IPluginFactory3IID = MakeInterfaceID(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
// Each factory table extends the one before it, so one table of this shape answers all three.
struct IPluginFactory3Vtbl {
  tresult (*queryInterface)(IPluginFactory3* self, const TUID iid, void** obj);
  uint32 (*addRef)(IPluginFactory3* self);
  uint32 (*release)(IPluginFactory3* self);
  tresult (*getFactoryInfo)(IPluginFactory3* self, PFactoryInfo* info);
  int32 (*countClasses)(IPluginFactory3* self);
  tresult (*getClassInfo)(IPluginFactory3* self, int32 index, PClassInfo* info);
  tresult (*createInstance)(IPluginFactory3* self, FIDString cid, FIDString iid, void** obj);
  tresult (*getClassInfo2)(IPluginFactory3* self, int32 index, PClassInfo2* info);
  tresult (*getClassInfoUnicode)(IPluginFactory3* self, int32 index, PClassInfoW* info);
  tresult (*setHostContext)(IPluginFactory3* self, FUnknown* context);
};
struct IPluginFactory3 {
  const IPluginFactory3Vtbl* lpVtbl;
};

// Module exports

using ModuleEntryFunc = bool (*)(void* sharedLibraryHandle);
using ModuleExitFunc = bool (*)();
using GetFactoryProc = IPluginFactory* (*)();

}  // namespace nuvrel::abi
