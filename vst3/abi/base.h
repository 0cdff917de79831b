#pragma once
// The VST3 binary interface as x86-64 Linux hosts see it, written out as plain C-compatible
// records: the basic types, result codes and interface IDs every other part builds on, and the
// two interfaces everything starts from. Every interface object starts with a pointer to its
// table of function pointers; each method is a plain function that takes the interface pointer
// first. Records use the platform's natural alignment (the interface packs nothing on Linux).
#include <cstdint>
#include <cstring>

namespace nuvrel::abi {

// Basic types

using int8 = char;
using uint8 = unsigned char;
using int16 = int16_t;
using uint16 = uint16_t;
using int32 = int32_t;
using uint32 = uint32_t;
using int64 = int64_t;
using uint64 = uint64_t;

using tresult = int32;
using TBool = uint8;
using char8 = char;
using char16 = char16_t;
using TChar = char16;
using String128 = TChar[128];
using CString = const char8*;
using FIDString = const char8*;
using TUID = int8[16];

using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;
using UnitID = int32;
using ParamValue = double;
using ParamID = uint32;
using ProgramListID = int32;
using CtrlNumber = int16;
using TQuarterNotes = double;
using TSamples = int64;
using Sample32 = float;
using Sample64 = double;
using SampleRate = double;
using SpeakerArrangement = uint64;
using Speaker = uint64;
using NoteExpressionTypeID = uint32;
using NoteExpressionValue = double;
using ScaleFactor = float;
using TimerInterval = uint64;
using FileDescriptor = int;

// Result codes (the non-COM values used on Linux)

inline constexpr tresult kNoInterface = -1;
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultTrue = kResultOk;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kInvalidArgument = 2;
inline constexpr tresult kNotImplemented = 3;
inline constexpr tresult kInternalError = 4;
inline constexpr tresult kNotInitialized = 5;
inline constexpr tresult kOutOfMemory = 6;

// Interface IDs: on Linux the 16 bytes are the four 32-bit words, each most significant byte
// first, which is the order of the hexadecimal digits in the written form of the ID.

struct InterfaceID {
  uint8 bytes[16];

  const int8* data() const { return reinterpret_cast<const int8*>(bytes); }
};

constexpr InterfaceID MakeInterfaceID(uint32 l1, uint32 l2, uint32 l3, uint32 l4) {
  InterfaceID id{};
  const uint32 words[4] = {l1, l2, l3, l4};
  for (int w = 0; w < 4; ++w) {
    for (int b = 0; b < 4; ++b) {
      id.bytes[w * 4 + b] = static_cast<uint8>(words[w] >> (24 - 8 * b));
    }
  }
  return id;
}

// An absent iid never matches.
inline bool SameID(const void* iid, const InterfaceID& id) {
  return iid != nullptr && std::memcmp(iid, id.bytes, sizeof(id.bytes)) == 0;
}

struct FUnknown;
struct IPluginBase;
struct IBStream;

inline constexpr InterfaceID FUnknownIID = MakeInterfaceID(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
struct FUnknownVtbl {
  tresult (*queryInterface)(FUnknown* self, const TUID iid, void** obj);
  uint32 (*addRef)(FUnknown* self);
  uint32 (*release)(FUnknown* self);
};
struct FUnknown {
  const FUnknownVtbl* lpVtbl;
};

inline constexpr InterfaceID IPluginBaseIID = MakeInterfaceID(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
struct IPluginBaseVtbl {
  tresult (*queryInterface)(IPluginBase* self, const TUID iid, void** obj);
  uint32 (*addRef)(IPluginBase* self);
  uint32 (*release)(IPluginBase* self);
  tresult (*initialize)(IPluginBase* self, FUnknown* context);
  tresult (*terminate)(IPluginBase* self);
};
struct IPluginBase {
  const IPluginBaseVtbl* lpVtbl;
};

// IBStream seek modes
inline constexpr int32 kIBSeekSet = 0;
inline constexpr int32 kIBSeekCur = 1;
inline constexpr int32 kIBSeekEnd = 2;
inline constexpr InterfaceID IBStreamIID = MakeInterfaceID(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
struct IBStreamVtbl {
  tresult (*queryInterface)(IBStream* self, const TUID iid, void** obj);
  uint32 (*addRef)(IBStream* self);
  uint32 (*release)(IBStream* self);
  tresult (*read)(IBStream* self, void* buffer, int32 numBytes, int32* numBytesRead);
  tresult (*write)(IBStream* self, void* buffer, int32 numBytes, int32* numBytesWritten);
  tresult (*seek)(IBStream* self, int64 pos, int32 mode, int64* result);
  tresult (*tell)(IBStream* self, int64* pos);
};
struct IBStream {
  const IBStreamVtbl* lpVtbl;
};

}  // namespace nuvrel::abi
