#pragma once
// A drawing surface inside the host's own window: a platform-neutral handle over a native
// child window, with its events delivered to one callback on the thread that pumps it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "framework/errors/errors.h"
#include "ui/native/event.h"
#include "ui/pixfmt/pixfmt.h"

namespace nuvrel::native {

extern const errors::Error ErrClosed;       // "native: window closed"
extern const errors::Error ErrParentGone;   // "native: parent window is gone"
extern const errors::Error ErrUnsupported;  // "native: unsupported"

// The kind of parent handle a host offers.
using Platform = std::string_view;
inline constexpr Platform PlatformX11EmbedWindowID = "X11EmbedWindowID";

bool Supports(Platform platform);

struct Size {
  int32_t Width = 0;
  int32_t Height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

using InputMask = uint8_t;
inline constexpr InputMask InputHover = 1;
inline constexpr InputMask InputKeyboard = 2;
inline constexpr InputMask InputKeyEquivalents = 4;

using Image = pixfmt::Image;
using Rect = pixfmt::Rect;

class Window;

// Returns whether the event was used.
using Handler = std::function<bool(Window&, Event)>;

struct Options {
  native::Size Size{};
  std::string Title{};
  InputMask Input = 0;
  native::Handler Handler{};
};

// The platform operations behind a Window.
class backend {
 public:
  virtual ~backend() = default;
  virtual bool alive() = 0;
  virtual double backingScale() = 0;
  virtual bool capture() = 0;
  virtual void close() = 0;
  virtual void focus() = 0;
  virtual errors::Error present(const Image& img, Rect r) = 0;
  virtual int pump(int limit) = 0;
  virtual void releaseCapture() = 0;
  virtual void requestClipboardText() = 0;
  virtual errors::Error resize(native::Size size) = 0;
  virtual errors::Error setClipboardText(std::string_view text) = 0;
  virtual native::Size size() = 0;
  virtual bool visible() = 0;
  virtual void holdFocus() = 0;
  virtual void returnFocus() = 0;
  // The platform's ID of the window; 0 where it has none to give.
  virtual uint64_t nativeID() { return 0; }
};

class Window {
 public:
  explicit Window(native::Handler handler) : handler_(std::move(handler)) {}
  ~Window() { Close(); }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  void Close();
  bool Alive();
  native::Size Size();
  double BackingScale();
  native::Size BackingSize();
  errors::Error Resize(native::Size size);
  // Callers need not look at the outcome: a failed present leaves the previous picture.
  errors::Error Present(const Image& img);
  int Pump(int limit);
  bool Capture();
  void ReleaseCapture();
  void Focus();
  // Takes the keyboard for a while (a text entry): the input focus goes to the window itself,
  // embedder or not, so that every key comes straight to it and none to the host's own key
  // bindings. Does nothing while it already holds it.
  void HoldFocus();
  // Gives the focus taken by HoldFocus back to the window that had it, or to the parent when
  // that window can no longer take it; nothing when the focus has gone elsewhere meanwhile.
  // The focus-out this causes is no loss of focus and is not delivered.
  void ReturnFocus();
  errors::Error SetClipboardText(std::string_view text);
  void RequestClipboardText();
  // Whether the window can be seen: it and every window above it are mapped, and it is not
  // wholly covered. Known from the events the window has taken, without asking the server;
  // false when closed.
  bool Visible();
  // The platform's ID of the window (an X11 window ID), for hosts that embed it by its ID; 0 when
  // closed.
  uint64_t ID();

  // Hands an event to the handler; false (not used) once closed or without a handler.
  bool deliver(Event ev);
  bool closed() const { return closed_; }
  native::backend* backend() const { return backend_.get(); }
  void setBackend(std::unique_ptr<native::backend> b) { backend_ = std::move(b); }

 private:
  std::unique_ptr<native::backend> backend_;
  native::Handler handler_;
  bool closed_ = false;
};

// Opens a child window of `parent` (the host's window ID) for the given kind of handle.
errors::Result<std::unique_ptr<Window>> Open(Platform platform, uintptr_t parent, Options opts);

}  // namespace nuvrel::native
