#pragma once
// The X11 side of a native window: the connection, the child window and the state the event
// handling keeps. Internal to the native package.
#include <xcb/xcb.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "framework/errors/errors.h"
#include "ui/native/keymap.h"
#include "ui/native/window.h"

namespace nuvrel::native {

inline constexpr uint32_t x11BaseEvents = 0x23A00C;  // buttons, motion with a button, exposure,
                                                     // visibility, structure and focus changes
inline constexpr uint32_t x11InputEvents = 0x73;     // keys, crossing and all pointer motion
inline constexpr uint16_t x11SizeMask = 12;          // ConfigureWindow width and height
inline constexpr int32_t x11MaxSide = 32767;         // the protocol's signed 16-bit coordinates
inline constexpr size_t x11MaxAncestors = 64;        // a deeper tree is not watched beyond this

// XEmbed message codes.
inline constexpr uint32_t xembedEmbeddedNotify = 0;
inline constexpr uint32_t xembedWindowDeactivate = 2;
inline constexpr uint32_t xembedFocusIn = 4;
inline constexpr uint32_t xembedFocusOut = 5;

struct x11ConnDeleter {
  void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using x11Conn = std::unique_ptr<xcb_connection_t, x11ConnDeleter>;

struct x11FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
// A reply or error the X client allocated.
template <class T>
using x11Reply = std::unique_ptr<T, x11FreeDeleter>;

// The error a failed checked request or reply stands for: the protocol error when the server
// sent one, otherwise the connection's own failure.
errors::Error x11Failure(const char* request, xcb_connection_t* conn, xcb_generic_error_t* err);
// Waits for a checked request's outcome. A broken connection reports no protocol error, so
// it counts as a failure of its own.
errors::Error x11Check(const char* request, xcb_connection_t* conn, xcb_void_cookie_t cookie);

extern const errors::Error errInvalidSize;  // "native: invalid size"

class x11Window;

struct x11Atoms {
  xcb_atom_t embed = 0;      // _XEMBED
  xcb_atom_t embedInfo = 0;  // _XEMBED_INFO
  xcb_atom_t clipboard = 0;  // CLIPBOARD
  xcb_atom_t utf8 = 0;       // UTF8_STRING
  xcb_atom_t paste = 0;      // NUVREL_NATIVE_PASTE
  xcb_atom_t wmName = XCB_ATOM_WM_NAME;
};

struct x11Display {
  x11Conn conn;
  xcb_window_t root = 0;
  pixfmt::Visual visual;
  xcb_visualid_t visualID = 0;
  uint8_t depth = 0;
  size_t maxRows = 0;  // image bytes one PutImage may carry

  x11Keymap keymap;
  std::array<x11HeldKey, 256> keys{};
  x11KeyID lastKey;
  x11EchoList echoes;

  x11Atoms atoms;
  std::unordered_map<xcb_window_t, x11Window*> windows;

  // Requests went out since the pump last waited for the server.
  bool unsettled = false;

  xcb_connection_t* c() const { return conn.get(); }
  // Sends the buffered requests. The next pump waits once for the server to handle them, so
  // that the events they cause (a focus change, an exposure) arrive with that pump.
  void flush();
  // Forgets held keys, so that keys held while the editor goes away are not forwarded later.
  void clearKeyboard();
};

// A window above the child, up to the root's child, whose map state the child follows: when
// any of them is unmapped (the host hides or minimises its window) the child cannot be seen,
// and it is told of that only through the ancestor's own events.
struct x11Ancestor {
  xcb_window_t id = 0;
  bool mapped = false;
};

class x11Window final : public backend {
 public:
  x11Window(std::unique_ptr<x11Display> d, Window* w, InputMask input)
      : d(std::move(d)), w(w), input(input) {}
  ~x11Window() override;

  bool alive() override;
  double backingScale() override { return 1.0; }
  bool capture() override;
  void close() override;
  void focus() override;
  errors::Error present(const Image& img, Rect r) override;
  int pump(int limit) override;
  void releaseCapture() override;
  void requestClipboardText() override;
  errors::Error resize(native::Size size) override;
  errors::Error setClipboardText(std::string_view text) override;
  native::Size size() override { return {width, height}; }
  bool visible() override;
  void holdFocus() override;
  void returnFocus() override;
  uint64_t nativeID() override { return dead ? 0 : id; }

  // Handlers of the events the window itself reacts to; the pump routes events here.
  void handleClientMessage(const xcb_client_message_event_t& ev);
  void handleUnmap(const xcb_unmap_notify_event_t& ev);
  void handleMap(const xcb_map_notify_event_t& ev);
  void handleReparent(const xcb_reparent_notify_event_t& ev);
  void handleVisibility(const xcb_visibility_notify_event_t& ev);
  void handleDestroy(const xcb_destroy_notify_event_t& ev);
  void handleExpose(const xcb_expose_event_t& ev);
  // The window no longer exists (destroyed, or its server is gone): forgets its keys, marks it
  // dead and tells the handler.
  void gone();

  // Selects structure events on every ancestor and notes which are mapped; again whenever
  // the window or an ancestor moves to another parent.
  void watchAncestors();
  // Whether id is one of the watched ancestors.
  x11Ancestor* ancestor(xcb_window_t ancestorID);
  // Allocates and creates the graphics context used for uploads.
  errors::Error createGC();
  // Delivers an event with only its kind set.
  bool deliverKind(EventKind kind);
  // Uploads rows [y0, y1) of the frame.
  void put(int y0, int y1);

  std::unique_ptr<x11Display> d;
  Window* w;
  xcb_window_t id = 0;
  xcb_window_t parent = 0;  // the window it was opened in, or reparented into
  xcb_gcontext_t gc = 0;
  int32_t width = 0, height = 0;
  InputMask input = 0;
  bool dead = false;
  // Visibility, from events alone: its own map state, whether it is wholly covered, and the
  // map state of its ancestors.
  bool mapped = true;
  bool obscured = false;
  std::vector<x11Ancestor> ancestors;
  // The focus held for a text entry: whether the window holds it, and where it goes back to.
  bool focusHeld = false;
  xcb_window_t focusReturn = XCB_NONE;
  uint8_t focusReturnRevert = XCB_INPUT_FOCUS_PARENT;
  // The request that gave it back, whose focus-out is not delivered: its sequence number as
  // events carry it.
  bool returning = false;
  uint16_t returnSequence = 0;
  std::vector<uint8_t> frame;
  bool frameOK = false;
  xcb_window_t embedder = 0;
  xcb_window_t pasteRequestor = 0;
  xcb_atom_t pasteTarget = 0;
};

// The event mask of a child window opened with the given input.
uint32_t x11EventMask(InputMask input);
// Image bytes one PutImage request may carry under a maximum request length in 4-byte units.
size_t x11MaxImageBytes(uint32_t maxRequestLength);
// Whole rows of `stride` bytes per PutImage, at least one.
size_t x11RowsPerPut(size_t maxRows, size_t stride);
// The pixel format of a visual of the setup at a depth.
errors::Result<pixfmt::Visual> x11FindPixelFormat(const xcb_setup_t* setup,
                                                  const xcb_screen_t* screen,
                                                  xcb_visualid_t visualID, uint8_t depth);

}  // namespace nuvrel::native
