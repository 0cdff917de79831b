#pragma once
// The editor's plug view with its content scale, and the host's frame and run loop that it
// lives in (timers and file descriptor handlers).
#include "vst3/abi/base.h"

namespace nuvrel::abi {

// Plug views
inline constexpr const char* kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";
inline constexpr const char* kEditorViewType = "editor";

// Key modifiers of IPlugView::onKeyDown and onKeyUp
inline constexpr int16 kShiftKey = 1 << 0;
inline constexpr int16 kAlternateKey = 1 << 1;
inline constexpr int16 kCommandKey = 1 << 2;
inline constexpr int16 kControlKey = 1 << 3;

// Virtual key codes of IPlugView::onKeyDown and onKeyUp
inline constexpr int16 kKeyBack = 1;
inline constexpr int16 kKeyTab = 2;
inline constexpr int16 kKeyClear = 3;
inline constexpr int16 kKeyReturn = 4;
inline constexpr int16 kKeyPause = 5;
inline constexpr int16 kKeyEscape = 6;
inline constexpr int16 kKeySpace = 7;
inline constexpr int16 kKeyNext = 8;
inline constexpr int16 kKeyEnd = 9;
inline constexpr int16 kKeyHome = 10;
inline constexpr int16 kKeyLeft = 11;
inline constexpr int16 kKeyUp = 12;
inline constexpr int16 kKeyRight = 13;
inline constexpr int16 kKeyDown = 14;
inline constexpr int16 kKeyPageUp = 15;
inline constexpr int16 kKeyPageDown = 16;
inline constexpr int16 kKeySelect = 17;
inline constexpr int16 kKeyPrint = 18;
inline constexpr int16 kKeyEnter = 19;
inline constexpr int16 kKeySnapshot = 20;
inline constexpr int16 kKeyInsert = 21;
inline constexpr int16 kKeyDelete = 22;
inline constexpr int16 kKeyHelp = 23;
inline constexpr int16 kKeyNumpad0 = 24;  // through kKeyNumpad0 + 9
inline constexpr int16 kKeyMultiply = 34;
inline constexpr int16 kKeyAdd = 35;
inline constexpr int16 kKeySeparator = 36;
inline constexpr int16 kKeySubtract = 37;
inline constexpr int16 kKeyDecimal = 38;
inline constexpr int16 kKeyDivide = 39;
inline constexpr int16 kKeyF1 = 40;  // through kKeyF1 + 23 (F24)

struct ViewRect {
  int32 left;
  int32 top;
  int32 right;
  int32 bottom;
};

static_assert(sizeof(ViewRect) == 16);

struct IPlugView;
struct IPlugViewContentScaleSupport;
struct ITimerHandler;
struct IEventHandler;
struct IPlugFrame;
struct IRunLoop;

inline constexpr InterfaceID IPlugViewIID = MakeInterfaceID(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
struct IPlugViewVtbl {
  tresult (*queryInterface)(IPlugView* self, const TUID iid, void** obj);
  uint32 (*addRef)(IPlugView* self);
  uint32 (*release)(IPlugView* self);
  tresult (*isPlatformTypeSupported)(IPlugView* self, FIDString type);
  tresult (*attached)(IPlugView* self, void* parent, FIDString type);
  tresult (*removed)(IPlugView* self);
  tresult (*onWheel)(IPlugView* self, float distance);
  tresult (*onKeyDown)(IPlugView* self, char16 key, int16 keyCode, int16 modifiers);
  tresult (*onKeyUp)(IPlugView* self, char16 key, int16 keyCode, int16 modifiers);
  tresult (*getSize)(IPlugView* self, ViewRect* size);
  tresult (*onSize)(IPlugView* self, ViewRect* newSize);
  tresult (*onFocus)(IPlugView* self, TBool state);
  tresult (*setFrame)(IPlugView* self, IPlugFrame* frame);
  tresult (*canResize)(IPlugView* self);
  tresult (*checkSizeConstraint)(IPlugView* self, ViewRect* rect);
};
struct IPlugView {
  const IPlugViewVtbl* lpVtbl;
};

inline constexpr InterfaceID IPlugViewContentScaleSupportIID =
    MakeInterfaceID(0x65ED9690, 0x8AC44525, 0x8AADEF7A, 0x72EA703F);
struct IPlugViewContentScaleSupportVtbl {
  tresult (*queryInterface)(IPlugViewContentScaleSupport* self, const TUID iid, void** obj);
  uint32 (*addRef)(IPlugViewContentScaleSupport* self);
  uint32 (*release)(IPlugViewContentScaleSupport* self);
  tresult (*setContentScaleFactor)(IPlugViewContentScaleSupport* self, ScaleFactor factor);
};
struct IPlugViewContentScaleSupport {
  const IPlugViewContentScaleSupportVtbl* lpVtbl;
};

inline constexpr InterfaceID ITimerHandlerIID = MakeInterfaceID(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);
struct ITimerHandlerVtbl {
  tresult (*queryInterface)(ITimerHandler* self, const TUID iid, void** obj);
  uint32 (*addRef)(ITimerHandler* self);
  uint32 (*release)(ITimerHandler* self);
  void (*onTimer)(ITimerHandler* self);
};
struct ITimerHandler {
  const ITimerHandlerVtbl* lpVtbl;
};

inline constexpr InterfaceID IEventHandlerIID = MakeInterfaceID(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);
struct IEventHandlerVtbl {
  tresult (*queryInterface)(IEventHandler* self, const TUID iid, void** obj);
  uint32 (*addRef)(IEventHandler* self);
  uint32 (*release)(IEventHandler* self);
  void (*onFDIsSet)(IEventHandler* self, FileDescriptor fd);
};
struct IEventHandler {
  const IEventHandlerVtbl* lpVtbl;
};

// Host side

inline constexpr InterfaceID IPlugFrameIID = MakeInterfaceID(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);
struct IPlugFrameVtbl {
  tresult (*queryInterface)(IPlugFrame* self, const TUID iid, void** obj);
  uint32 (*addRef)(IPlugFrame* self);
  uint32 (*release)(IPlugFrame* self);
  tresult (*resizeView)(IPlugFrame* self, IPlugView* view, ViewRect* newSize);
};
struct IPlugFrame {
  const IPlugFrameVtbl* lpVtbl;
};

inline constexpr InterfaceID IRunLoopIID = MakeInterfaceID(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);
struct IRunLoopVtbl {
  tresult (*queryInterface)(IRunLoop* self, const TUID iid, void** obj);
  uint32 (*addRef)(IRunLoop* self);
  uint32 (*release)(IRunLoop* self);
  tresult (*registerEventHandler)(IRunLoop* self, IEventHandler* handler, FileDescriptor fd);
  tresult (*unregisterEventHandler)(IRunLoop* self, IEventHandler* handler);
  tresult (*registerTimer)(IRunLoop* self, ITimerHandler* handler, TimerInterval milliseconds);
  tresult (*unregisterTimer)(IRunLoop* self, ITimerHandler* handler);
};
struct IRunLoop {
  const IRunLoopVtbl* lpVtbl;
};

}  // namespace nuvrel::abi
