#pragma once
// Units and program lists: the plug-in's IUnitInfo and the host's IUnitHandler.
#include "vst3/abi/base.h"

namespace nuvrel::abi {

// Units and program lists
inline constexpr UnitID kRootUnitId = 0;
inline constexpr UnitID kNoParentUnitId = -1;
inline constexpr ProgramListID kNoProgramListId = -1;
inline constexpr int32 kAllProgramInvalid = -1;

struct UnitInfo {
  UnitID id;
  UnitID parentUnitId;
  String128 name;
  ProgramListID programListId;
};

struct ProgramListInfo {
  ProgramListID id;
  String128 name;
  int32 programCount;
};

static_assert(sizeof(UnitInfo) == 268 && sizeof(ProgramListInfo) == 264);

struct IUnitInfo;
struct IUnitHandler;

inline constexpr InterfaceID IUnitInfoIID = MakeInterfaceID(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);
struct IUnitInfoVtbl {
  tresult (*queryInterface)(IUnitInfo* self, const TUID iid, void** obj);
  uint32 (*addRef)(IUnitInfo* self);
  uint32 (*release)(IUnitInfo* self);
  int32 (*getUnitCount)(IUnitInfo* self);
  tresult (*getUnitInfo)(IUnitInfo* self, int32 unitIndex, UnitInfo* info);
  int32 (*getProgramListCount)(IUnitInfo* self);
  tresult (*getProgramListInfo)(IUnitInfo* self, int32 listIndex, ProgramListInfo* info);
  tresult (*getProgramName)(IUnitInfo* self, ProgramListID listId, int32 programIndex, TChar* name);
  tresult (*getProgramInfo)(IUnitInfo* self, ProgramListID listId, int32 programIndex, CString attributeId,
                            TChar* attributeValue);
  tresult (*hasProgramPitchNames)(IUnitInfo* self, ProgramListID listId, int32 programIndex);
  tresult (*getProgramPitchName)(IUnitInfo* self, ProgramListID listId, int32 programIndex, int16 midiPitch,
                                 TChar* name);
  UnitID (*getSelectedUnit)(IUnitInfo* self);
  tresult (*selectUnit)(IUnitInfo* self, UnitID unitId);
  tresult (*getUnitByBus)(IUnitInfo* self, MediaType type, BusDirection dir, int32 busIndex, int32 channel,
                          UnitID* unitId);
  tresult (*setUnitProgramData)(IUnitInfo* self, int32 listOrUnitId, int32 programIndex, IBStream* data);
};
struct IUnitInfo {
  const IUnitInfoVtbl* lpVtbl;
};

// Host side

inline constexpr InterfaceID IUnitHandlerIID = MakeInterfaceID(0x4B5147F8, 0x4654486B, 0x8DAB30BA, 0x163A3C56);
struct IUnitHandlerVtbl {
  tresult (*queryInterface)(IUnitHandler* self, const TUID iid, void** obj);
  uint32 (*addRef)(IUnitHandler* self);
  uint32 (*release)(IUnitHandler* self);
  tresult (*notifyUnitSelection)(IUnitHandler* self, UnitID unitId);
  tresult (*notifyProgramListChange)(IUnitHandler* self, ProgramListID listId, int32 programIndex);
};
struct IUnitHandler {
  const IUnitHandlerVtbl* lpVtbl;
};

}  // namespace nuvrel::abi
