#pragma once
// Private X servers for tests: each Server is an Xvfb process on a display number of its own,
// and a Host is a second client on it that plays the host application.
#include <sys/types.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/errors/errors.h"

namespace nuvrel::xvfb {

struct Screen {
  int Width = 640;
  int Height = 480;
  int Depth = 24;  // 16 gives a 565 TrueColor visual, 8 a PseudoColor one
};

class Server {
 public:
  // Starts a server and waits until it accepts connections.
  static errors::Result<std::unique_ptr<Server>> Start(Screen screen = {});
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // The display name, ":N".
  const std::string& Display() const { return display_; }
  // Makes this server the process's default display (DISPLAY).
  void Use() const;
  // Ends the server at once, as if it had crashed; safe to call twice.
  void Stop();

 private:
  Server(pid_t pid, std::string display) : pid_(pid), display_(std::move(display)) {}
  pid_t pid_;
  std::string display_;
};

class Host {
 public:
  static errors::Result<std::unique_ptr<Host>> Connect(const std::string& display);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  xcb_connection_t* Conn() const { return conn_; }
  const xcb_screen_t& Screen() const { return *screen_; }
  // A mapped top-level window on the default screen; 0 on failure.
  uint32_t CreateWindow(int width, int height,
                        uint16_t windowClass = XCB_WINDOW_CLASS_INPUT_OUTPUT);
  void DestroyWindow(uint32_t id);
  // Waits until the server has handled every request sent so far.
  void Sync();
  // The window's pixels as RGBA rows (alpha 255), read back from a 24-bit server; empty on
  // failure.
  std::vector<uint8_t> Pixels(uint32_t window, int width, int height);
  // One input event at root coordinates through XTEST, as if from the user, handled by the
  // server before this returns.
  void FakeInput(uint8_t type, uint8_t detail, int x = 0, int y = 0);
  // A drag upwards with the left button, as FakeInput events: the pointer to (x, y), the press,
  // `steps` even moves up to y - distance, the release; after each, `handle` lets the window's
  // owner read it.
  void DragUp(int x, int y, int distance, int steps, const std::function<void()>& handle);
  // Root coordinates of a point of the window; none when the server has no such window.
  std::optional<std::pair<int, int>> Translate(uint32_t window, int x, int y);
  // The window's width and height; none when the server has no such window.
  std::optional<std::pair<int, int>> Size(uint32_t window);
  // The window above it and the first one inside it; 0 when there is none.
  uint32_t Parent(uint32_t window);
  uint32_t FirstChild(uint32_t window);

 private:
  explicit Host(xcb_connection_t* conn, const xcb_screen_t* screen)
      : conn_(conn), screen_(screen) {}
  xcb_connection_t* conn_;
  const xcb_screen_t* screen_;
};

// The requests a connection sent while fn ran, read from the sequence numbers of two
// no-operation requests around it (which the count leaves out).
unsigned RequestsDuring(xcb_connection_t* conn, const std::function<void()>& fn);

// The atom of a name on a connection, interned when new; 0 on failure.
xcb_atom_t Atom(xcb_connection_t* conn, const char* name);
// The window owning the named selection, XCB_NONE when none does.
xcb_window_t SelectionOwner(xcb_connection_t* conn, const char* selection);

}  // namespace nuvrel::xvfb
