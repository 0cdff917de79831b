/*
 * Runs a private Xvfb process for tests and plays the host on an X connection to it. Server::Start
 * forks the process and waits on a pipe until it reports its display number; Use then exports that
 * display, and Stop ends and reaps the process. Host::Connect takes the display string and owns
 * one connection, over which its methods create windows, inject input and read back pixels and
 * geometry. Requests without a reply are followed by Sync, so their effect is in place on the
 * server when the method returns.
 */
#include "tests/xvfb/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "framework/text/text.h"

namespace nuvrel::xvfb {

namespace {

constexpr const char* xvfbPath = "/usr/bin/Xvfb";
constexpr int readyTimeoutMs = 20000;

// Polls every 2 ms and reaps the child when it has ended. ECHILD counts as an exit too, since
// there is then no child left to wait for.
bool waitExit(pid_t pid, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const pid_t r = waitpid(pid, nullptr, WNOHANG);
    if (r == pid || (r < 0 && errno == ECHILD)) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace

errors::Result<std::unique_ptr<Server>> Server::Start(Screen screen) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return errors::Fail(errors::New("xvfb: pipe failed"));

  // Everything the child needs is prepared before fork: after it only exec-safe calls happen.
  const std::string fd = std::to_string(fds[1]);
  const std::string geometry =
      text::Sprintf("%dx%dx%d", screen.Width, screen.Height, screen.Depth);
  // The -displayfd option lets the server pick a free display and write its number to the pipe.
  // With -noreset it keeps its state when the last client disconnects. The array points into fd
  // and geometry, so both must live until execv.
  std::vector<const char*> argv = {"Xvfb",   "-displayfd", fd.c_str(), "-screen",
                                   "0",      geometry.c_str(), "-nolisten", "tcp",
                                   "-noreset", nullptr};

  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return errors::Fail(errors::New("xvfb: fork failed"));
  }
  if (pid == 0) {
    // The server must not outlive a test binary that crashes.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Clears close-on-exec on the write end alone, so that the server inherits it.
    fcntl(fds[1], F_SETFD, 0);
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
    }
    execv(xvfbPath, const_cast<char* const*>(argv.data()));
    // Reached only when execv fails; _exit skips the exit handlers and stdio buffers copied from
    // the parent.
    _exit(127);
  }
  // The parent must drop its write end, or read would never report end of file when the server
  // dies early.
  close(fds[1]);

  std::string number;
  bool ready = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(readyTimeoutMs);
  while (!ready) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fds[0], POLLIN, 0};
    // A timeout or an interrupted poll goes back to the deadline check above.
    if (poll(&p, 1, int(left.count())) <= 0) continue;
    char buf[16];
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;  // the server exited
    // The number may arrive in pieces, so digits collect until the newline: "9" and then "9\n"
    // give display ":99".
    for (ssize_t i = 0; i < n; ++i) {
      if (buf[i] == '\n') {
        ready = true;
        break;
      }
      number += buf[i];
    }
  }
  close(fds[0]);
  if (!ready || number.empty()) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return errors::Fail(errors::New("xvfb: server did not start"));
  }
  return std::unique_ptr<Server>(new Server(pid, ":" + number));
}

Server::~Server() { Stop(); }

void Server::Use() const { setenv("DISPLAY", display_.c_str(), 1); }

void Server::Stop() {
  // Makes a second Stop harmless, and keeps kill from getting pid 0, which would signal the whole
  // process group.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  if (!waitExit(pid_, std::chrono::seconds(5))) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  pid_ = 0;
}

errors::Result<std::unique_ptr<Host>> Host::Connect(const std::string& display) {
  int screenIndex = 0;
  xcb_connection_t* conn = xcb_connect(display.c_str(), &screenIndex);
  if (xcb_connection_has_error(conn)) {
    // xcb_connect returns an object even on failure, and that must be released as well.
    xcb_disconnect(conn);
    return errors::Fail(
        errors::New(text::Sprintf("xvfb: cannot connect to %s", text::Quote(display).c_str())));
  }
  auto it = xcb_setup_roots_iterator(xcb_get_setup(conn));
  for (int i = 0; i < screenIndex && it.rem; ++i) xcb_screen_next(&it);
  return std::unique_ptr<Host>(new Host(conn, it.data));
}

Host::~Host() { xcb_disconnect(conn_); }

// Returns 0 on failure. An input-only window must have depth 0 and no background pixel, hence the
// switches on io.
uint32_t Host::CreateWindow(int width, int height, uint16_t windowClass) {
  const uint32_t id = xcb_generate_id(conn_);
  if (id == uint32_t(-1)) return 0;
  const uint32_t values[] = {screen_->black_pixel};
  const bool io = windowClass == XCB_WINDOW_CLASS_INPUT_OUTPUT;
  auto cookie = xcb_create_window_checked(
      conn_, io ? screen_->root_depth : 0, id, screen_->root, 0, 0, uint16_t(width),
      uint16_t(height), 0, windowClass, io ? screen_->root_visual : 0,
      io ? XCB_CW_BACK_PIXEL : 0, io ? values : nullptr);
  if (xcb_generic_error_t* err = xcb_request_check(conn_, cookie)) {
    std::free(err);
    return 0;
  }
  xcb_map_window(conn_, id);
  Sync();
  return id;
}

void Host::DestroyWindow(uint32_t id) {
  xcb_destroy_window(conn_, id);
  Sync();
}

// The server handles a connection's requests in order, so waiting for any reply proves the earlier
// ones were processed.
void Host::Sync() { std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr)); }

std::vector<uint8_t> Host::Pixels(uint32_t window, int width, int height) {
  auto* img = xcb_get_image_reply(
      conn_, xcb_get_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, uint16_t(width), uint16_t(height), ~0u),
      nullptr);
  std::vector<uint8_t> rgba;
  if (!img) return rgba;
  const uint8_t* p = xcb_get_image_data(img);
  rgba.resize(size_t(width) * size_t(height) * 4);
  // Each pixel comes as four bytes in blue, green, red, padding order: 10 20 30 0 becomes 30 20 10
  // 255.
  for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
    rgba[4 * i] = p[4 * i + 2];
    rgba[4 * i + 1] = p[4 * i + 1];
    rgba[4 * i + 2] = p[4 * i];
    rgba[4 * i + 3] = 255;
  }
  std::free(img);
  return rgba;
}

void Host::FakeInput(uint8_t type, uint8_t detail, int x, int y) {
  xcb_test_fake_input(conn_, type, detail, XCB_CURRENT_TIME, screen_->root, int16_t(x), int16_t(y), 0);
  Sync();
}

void Host::DragUp(int x, int y, int distance, int steps, const std::function<void()>& handle) {
  FakeInput(XCB_MOTION_NOTIFY, 0, x, y);
  handle();
  FakeInput(XCB_BUTTON_PRESS, 1, x, y);
  handle();
  for (int i = 1; i <= steps; ++i) {
    // Multiplying before dividing makes the last step land exactly on the distance: 10 in 3 steps
    // moves up by 3, 6 and 10.
    FakeInput(XCB_MOTION_NOTIFY, 0, x, y - distance * i / steps);
    handle();
  }
  FakeInput(XCB_BUTTON_RELEASE, 1, x, y - distance);
  handle();
}

std::optional<std::pair<int, int>> Host::Translate(uint32_t window, int x, int y) {
  auto* r = xcb_translate_coordinates_reply(
      conn_, xcb_translate_coordinates(conn_, window, screen_->root, int16_t(x), int16_t(y)), nullptr);
  if (!r) return std::nullopt;
  const std::pair<int, int> at{r->dst_x, r->dst_y};
  std::free(r);
  return at;
}

std::optional<std::pair<int, int>> Host::Size(uint32_t window) {
  auto* g = xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, window), nullptr);
  if (!g) return std::nullopt;
  const std::pair<int, int> size{g->width, g->height};
  std::free(g);
  return size;
}

// Gives 0 for the root window as well as for a failed query.
uint32_t Host::Parent(uint32_t window) {
  auto* t = xcb_query_tree_reply(conn_, xcb_query_tree(conn_, window), nullptr);
  const uint32_t parent = t ? t->parent : 0;
  std::free(t);
  return parent;
}

uint32_t Host::FirstChild(uint32_t window) {
  auto* t = xcb_query_tree_reply(conn_, xcb_query_tree(conn_, window), nullptr);
  // Children are listed from bottom to top, so this is the lowest in the stacking order.
  const uint32_t child = t && xcb_query_tree_children_length(t) > 0 ? xcb_query_tree_children(t)[0] : 0;
  std::free(t);
  return child;
}

// Counts requests by the sequence numbers of two no-ops around fn: with 10 before and 14 after, fn
// sent 14 - 10 - 1 = 3.
unsigned RequestsDuring(xcb_connection_t* conn, const std::function<void()>& fn) {
  const unsigned before = xcb_no_operation(conn).sequence;
  fn();
  const unsigned after = xcb_no_operation(conn).sequence;
  return after - before - 1;
}

// Creates the atom if the name is new; 0 means the request failed.
xcb_atom_t Atom(xcb_connection_t* conn, const char* name) {
  auto* r = xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 0, uint16_t(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = r ? r->atom : 0;
  std::free(r);
  return atom;
}

xcb_window_t SelectionOwner(xcb_connection_t* conn, const char* selection) {
  const xcb_atom_t atom = Atom(conn, selection);
  auto* r = xcb_get_selection_owner_reply(conn, xcb_get_selection_owner(conn, atom), nullptr);
  // XCB_NONE stands for both an unowned selection and a failed request.
  const xcb_window_t owner = r ? r->owner : XCB_NONE;
  std::free(r);
  return owner;
}

}  // namespace nuvrel::xvfb
