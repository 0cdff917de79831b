#pragma once
// The controller side: the edit controller with its parameters, the MIDI mapping, and the host's
// component handlers through which the plug-in reports edits and restarts.
#include "vst3/abi/base.h"

namespace nuvrel::abi {

// ParameterInfo flags
inline constexpr int32 kNoFlags = 0;
inline constexpr int32 kCanAutomate = 1 << 0;
inline constexpr int32 kIsReadOnly = 1 << 1;
inline constexpr int32 kIsWrapAround = 1 << 2;
inline constexpr int32 kIsList = 1 << 3;
inline constexpr int32 kIsHidden = 1 << 4;
inline constexpr int32 kIsProgramChange = 1 << 15;
inline constexpr int32 kIsBypass = 1 << 16;

// IComponentHandler::restartComponent flags
inline constexpr int32 kReloadComponent = 1 << 0;
inline constexpr int32 kIoChanged = 1 << 1;
inline constexpr int32 kParamValuesChanged = 1 << 2;
inline constexpr int32 kLatencyChanged = 1 << 3;
inline constexpr int32 kParamTitlesChanged = 1 << 4;
inline constexpr int32 kMidiCCAssignmentChanged = 1 << 5;
inline constexpr int32 kNoteExpressionChanged = 1 << 6;
inline constexpr int32 kIoTitlesChanged = 1 << 7;
inline constexpr int32 kPrefetchableSupportChanged = 1 << 8;
inline constexpr int32 kRoutingInfoChanged = 1 << 9;

// Parameters and MIDI controllers
inline constexpr ParamID kNoParamId = 0xFFFFFFFF;
inline constexpr int32 kCountCtrlNumber = 130;

struct ParameterInfo {
  ParamID id;
  String128 title;
  String128 shortTitle;
  String128 units;
  int32 stepCount;
  ParamValue defaultNormalizedValue;
  UnitID unitId;
  int32 flags;
};

static_assert(sizeof(ParameterInfo) == 792);

struct IEditController;
struct IMidiMapping;
struct IComponentHandler;
struct IComponentHandler2;
struct IHostApplication;
struct IPlugView;

inline constexpr InterfaceID IEditControllerIID = MakeInterfaceID(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
struct IEditControllerVtbl {
  tresult (*queryInterface)(IEditController* self, const TUID iid, void** obj);
  uint32 (*addRef)(IEditController* self);
  uint32 (*release)(IEditController* self);
  tresult (*initialize)(IEditController* self, FUnknown* context);
  tresult (*terminate)(IEditController* self);
  tresult (*setComponentState)(IEditController* self, IBStream* state);
  tresult (*setState)(IEditController* self, IBStream* state);
  tresult (*getState)(IEditController* self, IBStream* state);
  int32 (*getParameterCount)(IEditController* self);
  tresult (*getParameterInfo)(IEditController* self, int32 paramIndex, ParameterInfo* info);
  tresult (*getParamStringByValue)(IEditController* self, ParamID id, ParamValue valueNormalized, TChar* string);
  tresult (*getParamValueByString)(IEditController* self, ParamID id, TChar* string, ParamValue* valueNormalized);
  ParamValue (*normalizedParamToPlain)(IEditController* self, ParamID id, ParamValue valueNormalized);
  ParamValue (*plainParamToNormalized)(IEditController* self, ParamID id, ParamValue plainValue);
  ParamValue (*getParamNormalized)(IEditController* self, ParamID id);
  tresult (*setParamNormalized)(IEditController* self, ParamID id, ParamValue value);
  tresult (*setComponentHandler)(IEditController* self, IComponentHandler* handler);
  IPlugView* (*createView)(IEditController* self, FIDString name);
};
struct IEditController {
  const IEditControllerVtbl* lpVtbl;
};

inline constexpr InterfaceID IMidiMappingIID = MakeInterfaceID(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);
struct IMidiMappingVtbl {
  tresult (*queryInterface)(IMidiMapping* self, const TUID iid, void** obj);
  uint32 (*addRef)(IMidiMapping* self);
  uint32 (*release)(IMidiMapping* self);
  tresult (*getMidiControllerAssignment)(IMidiMapping* self, int32 busIndex, int16 channel,
                                         CtrlNumber midiControllerNumber, ParamID* id);
};
struct IMidiMapping {
  const IMidiMappingVtbl* lpVtbl;
};

// Host side

inline constexpr InterfaceID IComponentHandlerIID = MakeInterfaceID(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
struct IComponentHandlerVtbl {
  tresult (*queryInterface)(IComponentHandler* self, const TUID iid, void** obj);
  uint32 (*addRef)(IComponentHandler* self);
  uint32 (*release)(IComponentHandler* self);
  tresult (*beginEdit)(IComponentHandler* self, ParamID id);
  tresult (*performEdit)(IComponentHandler* self, ParamID id, ParamValue valueNormalized);
  tresult (*endEdit)(IComponentHandler* self, ParamID id);
  tresult (*restartComponent)(IComponentHandler* self, int32 flags);
};
struct IComponentHandler {
  const IComponentHandlerVtbl* lpVtbl;
};

// The host's context object, handed to initialize: its name tells habits the interface does not.
inline constexpr InterfaceID IHostApplicationIID = MakeInterfaceID(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);
struct IHostApplicationVtbl {
  tresult (*queryInterface)(IHostApplication* self, const TUID iid, void** obj);
  uint32 (*addRef)(IHostApplication* self);
  uint32 (*release)(IHostApplication* self);
  tresult (*getName)(IHostApplication* self, String128 name);
  tresult (*createInstance)(IHostApplication* self, TUID cid, TUID iid, void** obj);
};
struct IHostApplication {
  const IHostApplicationVtbl* lpVtbl;
};

inline constexpr InterfaceID IComponentHandler2IID = MakeInterfaceID(0xF040B4B3, 0xA36045EC, 0xABCDC045, 0xB4D5A2CC);
struct IComponentHandler2Vtbl {
  tresult (*queryInterface)(IComponentHandler2* self, const TUID iid, void** obj);
  uint32 (*addRef)(IComponentHandler2* self);
  uint32 (*release)(IComponentHandler2* self);
  tresult (*setDirty)(IComponentHandler2* self, TBool state);
  tresult (*requestOpenEditor)(IComponentHandler2* self, FIDString name);
  tresult (*startGroupEdit)(IComponentHandler2* self);
  tresult (*finishGroupEdit)(IComponentHandler2* self);
};
struct IComponentHandler2 {
  const IComponentHandler2Vtbl* lpVtbl;
};

}  // namespace nuvrel::abi
