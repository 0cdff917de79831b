#pragma once
// Private X servers for tests: each Server is an Xvfb process on a display number of its own,
// and a Host is a second client on it that plays the host application.
#include <sys/types.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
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
