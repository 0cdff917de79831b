#include "ui/native/window.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "tests/xvfb/suite.h"
#include "tests/xvfb/xvfb.h"
#include "ui/native/x11.h"

namespace nuvrel::native {
namespace {

// A backend that only counts what reaches it.
struct countingBackend final : backend {
  int closes = 0, resizes = 0, presents = 0;
  double scale = 1;
  native::Size sz{10, 20};
  bool alive() override { return true; }
  double backingScale() override { return scale; }
  bool capture() override { return true; }
  void close() override { ++closes; }
  void focus() override {}
  errors::Error present(const Image&, Rect) override {
    ++presents;
    return {};
  }
  int pump(int limit) override { return limit; }
  void releaseCapture() override {}
  void requestClipboardText() override {}
  errors::Error resize(native::Size) override {
    ++resizes;
    return {};
  }
  errors::Error setClipboardText(std::string_view) override { return {}; }
  native::Size size() override { return sz; }
  bool visible() override { return true; }
  void holdFocus() override {}
  void returnFocus() override {}
};

struct fakeWindow {
  std::vector<EventKind> got;
  Window w{[this](Window&, Event ev) {
    got.push_back(ev.Kind);
    return true;
  }};
  countingBackend* b;
  fakeWindow() {
    auto p = std::make_unique<countingBackend>();
    b = p.get();
    w.setBackend(std::move(p));
  }
};

TEST(Window, SupportsOnlyTheX11EmbedPlatform) {
  EXPECT_TRUE(Supports("X11EmbedWindowID"));
  EXPECT_FALSE(Supports("HWND"));
  EXPECT_FALSE(Supports(""));
}

TEST(Window, EventMasks) {
  EXPECT_EQ(x11EventMask(0), 0x23A00Cu);
  for (InputMask in : {InputHover, InputKeyboard, InputKeyEquivalents, InputMask(6)}) {
    EXPECT_EQ(x11EventMask(in), 0x23A07Fu) << int(in);
  }
}

TEST(Window, CloseReachesTheBackendOnce) {
  fakeWindow f;
  f.w.Close();
  f.w.Close();
  EXPECT_EQ(f.b->closes, 1);
  EXPECT_TRUE(f.w.closed());
}

TEST(Window, ClosedWindowGivesZeroResults) {
  fakeWindow f;
  f.w.Close();
  EXPECT_FALSE(f.w.Alive());
  EXPECT_EQ(f.w.Size(), (native::Size{0, 0}));
  EXPECT_EQ(f.w.BackingScale(), 1.0);
  EXPECT_EQ(f.w.BackingSize(), (native::Size{0, 0}));
  EXPECT_EQ(f.w.Resize({5, 5}), ErrClosed);
  EXPECT_EQ(f.w.SetClipboardText("x"), ErrClosed);
  EXPECT_EQ(f.w.Pump(256), 0);
  EXPECT_FALSE(f.w.Capture());
  EXPECT_FALSE(f.w.Present(Image{}));
  EXPECT_EQ(f.b->presents, 0);
  EXPECT_FALSE(f.w.deliver(Event{}));
  EXPECT_TRUE(f.got.empty());
  EXPECT_EQ(ErrClosed.Text(), "native: window closed");
}

TEST(Window, OpenWindowForwardsToTheBackend) {
  fakeWindow f;
  f.b->scale = 1.5;
  EXPECT_EQ(f.w.BackingSize(), (native::Size{15, 30}));
  f.b->scale = 1.25;  // 12.5 and 25 round up
  EXPECT_EQ(f.w.BackingSize(), (native::Size{13, 25}));
  for (native::Size bad : {native::Size{0, 5}, native::Size{5, 0}, native::Size{-1, 5}}) {
    auto err = f.w.Resize(bad);
    ASSERT_TRUE(err);
    EXPECT_EQ(err.Text(), "native: invalid size");
  }
  EXPECT_EQ(f.b->resizes, 0);
  EXPECT_FALSE(f.w.Resize({5, 5}));
  EXPECT_EQ(f.b->resizes, 1);
  EXPECT_EQ(f.w.Pump(7), 7);
  Event expose;
  expose.Kind = EventExpose;
  EXPECT_TRUE(f.w.deliver(expose));
  EXPECT_EQ(f.got, std::vector<EventKind>{EventExpose});

  Window bare{nullptr};
  EXPECT_FALSE(bare.deliver(expose));
}

int openFiles() {
  int n = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (readdir(dir)) ++n;
    closedir(dir);
  }
  return n;
}

TEST(Open, RejectsBadArgumentsBeforeConnecting) {
  // No server answers here, so only a check made before connecting can give these errors.
  setenv("DISPLAY", ":65000", 1);
  struct {
    const char* name;
    uintptr_t parent;
    native::Size size;
  } cases[] = {
      {"parent 0", 0, {10, 10}},       {"zero width", 1, {0, 10}},
      {"zero height", 1, {10, 0}},     {"negative", 1, {-3, 10}},
      {"wider than X", 1, {40000, 10}},
  };
  for (const auto& c : cases) {
    auto w = Open("X11EmbedWindowID", c.parent, Options{.Size = c.size});
    ASSERT_FALSE(w.has_value()) << c.name;
    EXPECT_EQ(w.error().Text(), "native: invalid parent or size") << c.name;
  }
  auto w = Open("HWND", 1, Options{.Size = {10, 10}});
  ASSERT_FALSE(w.has_value());
  EXPECT_EQ(w.error(), ErrUnsupported);

  const int before = openFiles();
  w = Open("X11EmbedWindowID", 1, Options{.Size = {10, 10}});
  ASSERT_FALSE(w.has_value());
  EXPECT_NE(w.error().Text().find("native: X11 connect to \":65000\""), std::string::npos)
      << w.error().Text();
  EXPECT_EQ(openFiles(), before);
}

// One 24-bit server per test binary; the test plays the host on a connection of its own.
class X11 : public xvfb::HostSuite {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(HostSuite::SetUp());
    connectHost(200, 100);
  }

  std::unique_ptr<Window> open(Options opts) {
    if (!opts.Handler) {
      opts.Handler = [this](Window&, Event ev) {
        got.push_back(ev.Kind);
        return true;
      };
    }
    auto w = Open("X11EmbedWindowID", parent, std::move(opts));
    EXPECT_TRUE(w.has_value()) << w.error().Text();
    return w ? std::move(*w) : nullptr;
  }

  static x11Window& x11(Window& w) { return *static_cast<x11Window*>(w.backend()); }

  std::vector<xcb_window_t> children(xcb_window_t of) {
    xcb_connection_t* c = host->Conn();
    x11Reply<xcb_query_tree_reply_t> r(xcb_query_tree_reply(c, xcb_query_tree(c, of), nullptr));
    if (!r) return {};
    const xcb_window_t* ids = xcb_query_tree_children(r.get());
    return std::vector<xcb_window_t>(ids, ids + xcb_query_tree_children_length(r.get()));
  }

  xcb_atom_t atom(const char* name) { return xvfb::Atom(host->Conn(), name); }

  struct property {
    bool present = false;
    xcb_atom_t type = 0;
    uint8_t format = 0;
    std::vector<uint8_t> bytes;
  };
  property read(xcb_window_t w, xcb_atom_t prop) {
    xcb_connection_t* c = host->Conn();
    x11Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, prop, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr));
    property p;
    if (!r || r->type == XCB_NONE) return p;
    p.present = true;
    p.type = r->type;
    p.format = r->format;
    auto* v = static_cast<const uint8_t*>(xcb_get_property_value(r.get()));
    p.bytes.assign(v, v + xcb_get_property_value_length(r.get()));
    return p;
  }

  // Takes events from the window's own connection until one of the type arrives.
  static x11Reply<xcb_generic_event_t> waitEvent(x11Window& x, uint8_t type) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
      x11Reply<xcb_generic_event_t> ev(xcb_poll_for_event(x.d->c()));
      if (!ev) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      if ((ev->response_type & 0x7F) == type) return ev;
    }
    return nullptr;
  }

  // Everything the host did has reached the window's queue once the window's own round trip is
  // answered; then the window takes it.
  void pumpAll(Window& w) {
    host->Sync();
    xcb_connection_t* c = x11(w).d->c();
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    w.Pump(256);
  }

  std::vector<EventKind> got;
};

TEST_F(X11, OpenEmbedsAnAnnouncedChild) {
  auto w = open(Options{.Size = {120, 80}, .Title = "Tarnwick", .Input = 6});
  ASSERT_TRUE(w);
  ASSERT_TRUE(w->Alive());  // a round trip: everything the open sent has been handled
  EXPECT_EQ(w->Size(), (native::Size{120, 80}));
  EXPECT_EQ(w->BackingScale(), 1.0);

  const auto kids = children(parent);
  ASSERT_EQ(kids.size(), 1u);
  const xcb_window_t child = kids[0];
  EXPECT_EQ(child, x11(*w).id);

  xcb_connection_t* c = host->Conn();
  x11Reply<xcb_get_window_attributes_reply_t> attrs(
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, child), nullptr));
  ASSERT_TRUE(attrs);
  EXPECT_EQ(attrs->_class, XCB_WINDOW_CLASS_INPUT_OUTPUT);
  EXPECT_EQ(attrs->map_state, XCB_MAP_STATE_VIEWABLE);
  EXPECT_EQ(attrs->all_event_masks, 0x23A07Fu);
  x11Reply<xcb_get_geometry_reply_t> geom(
      xcb_get_geometry_reply(c, xcb_get_geometry(c, child), nullptr));
  ASSERT_TRUE(geom);
  EXPECT_EQ(geom->x, 0);
  EXPECT_EQ(geom->y, 0);
  EXPECT_EQ(geom->width, 120);
  EXPECT_EQ(geom->height, 80);
  EXPECT_EQ(geom->border_width, 0);

  const property name = read(child, XCB_ATOM_WM_NAME);
  ASSERT_TRUE(name.present);
  EXPECT_EQ(name.type, XCB_ATOM_STRING);
  EXPECT_EQ(name.format, 8);
  EXPECT_EQ(std::string(name.bytes.begin(), name.bytes.end()), "Tarnwick");

  const xcb_atom_t embedInfo = atom("_XEMBED_INFO");
  const property info = read(child, embedInfo);
  ASSERT_TRUE(info.present);
  EXPECT_EQ(info.type, embedInfo);
  EXPECT_EQ(info.format, 32);
  const std::vector<uint8_t> want = {0, 0, 0, 0, 1, 0, 0, 0};  // version 0, XEMBED_MAPPED
  EXPECT_EQ(info.bytes, want);

  const x11Display& d = *x11(*w).d;
  EXPECT_EQ(d.atoms.embed, atom("_XEMBED"));
  EXPECT_EQ(d.atoms.embedInfo, embedInfo);
  EXPECT_EQ(d.atoms.clipboard, atom("CLIPBOARD"));
  EXPECT_EQ(d.atoms.utf8, atom("UTF8_STRING"));
  EXPECT_EQ(d.atoms.paste, atom("NUVREL_NATIVE_PASTE"));
  EXPECT_EQ(d.atoms.wmName, 39u);
  EXPECT_EQ(d.maxRows, size_t(xcb_get_setup(c)->maximum_request_length) * 4 - 24);
  EXPECT_EQ(d.windows.size(), 1u);
  EXPECT_GT(d.keymap.perCode, 0);
}

TEST_F(X11, EmptyTitleAndNoInput) {
  auto w = open(Options{.Size = {50, 40}});
  ASSERT_TRUE(w && w->Alive());
  const xcb_window_t child = x11(*w).id;
  EXPECT_FALSE(read(child, XCB_ATOM_WM_NAME).present);
  EXPECT_TRUE(read(child, atom("_XEMBED_INFO")).present);
  xcb_connection_t* c = host->Conn();
  x11Reply<xcb_get_window_attributes_reply_t> attrs(
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, child), nullptr));
  ASSERT_TRUE(attrs);
  EXPECT_EQ(attrs->all_event_masks, 0x23A00Cu);
}

TEST_F(X11, UnusableParentsLeaveNothingBehind) {
  const xcb_window_t gone = host->CreateWindow(30, 30);
  host->DestroyWindow(gone);
  const xcb_window_t inputOnly = host->CreateWindow(30, 30, XCB_WINDOW_CLASS_INPUT_ONLY);
  ASSERT_NE(inputOnly, 0u);
  struct {
    const char* name;
    uintptr_t parent;
    const char* want;
  } cases[] = {
      {"destroyed", gone, "native: parent window is gone"},
      {"never existed", 0x1FFFFFFF, "native: parent window is gone"},
      {"wider than an X ID", uintptr_t(1) << 40, "native: parent window is gone"},
      {"InputOnly", inputOnly, "native: X11 parent is not an InputOutput window"},
  };
  const int before = openFiles();
  for (const auto& c : cases) {
    auto w = Open("X11EmbedWindowID", c.parent, Options{.Size = {10, 10}});
    ASSERT_FALSE(w.has_value()) << c.name;
    EXPECT_EQ(w.error().Text(), c.want) << c.name;
    EXPECT_EQ(openFiles(), before) << c.name << ": the connection stayed open";
  }
  EXPECT_TRUE(children(inputOnly).empty());
}

TEST_F(X11, CloseDestroysTheChildOnce) {
  auto w = open(Options{.Size = {20, 20}});
  ASSERT_TRUE(w && w->Alive());
  const int withWindow = openFiles();
  w->Close();
  // Close waits until the server has destroyed the child.
  EXPECT_TRUE(children(parent).empty());
  EXPECT_EQ(openFiles(), withWindow - 1);
  w->Close();
  EXPECT_FALSE(w->Alive());
  EXPECT_EQ(w->Resize({30, 30}), ErrClosed);
}

TEST_F(X11, XEmbedMessages) {
  const xcb_atom_t embed = atom("_XEMBED");
  auto message = [&](uint32_t code, uint32_t detail3 = 0, xcb_atom_t type = 0, uint8_t format = 32) {
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = format;
    ev.type = type ? type : embed;
    ev.data.data32[1] = code;
    ev.data.data32[3] = detail3;
    return ev;
  };
  struct {
    const char* name;
    InputMask input;
    xcb_client_message_event_t ev;
    std::vector<EventKind> want;
  } cases[] = {
      {"focus in without input", 0, message(xembedFocusIn), {}},
      {"focus in with input", 6, message(xembedFocusIn), {EventFocusIn}},
      {"focus out without input", 0, message(xembedFocusOut), {EventFocusOut}},
      {"deactivate", 6, message(xembedWindowDeactivate), {EventFocusOut}},
      {"embedded notify", 6, message(xembedEmbeddedNotify, 0x1234), {}},
      {"other code", 6, message(1), {}},
      {"other type", 6, message(xembedFocusOut, 0, XCB_ATOM_STRING), {}},
      {"format 8", 6, message(xembedFocusOut, 0, 0, 8), {}},
  };
  for (const auto& c : cases) {
    got.clear();
    auto w = open(Options{.Size = {20, 20}, .Input = c.input});
    ASSERT_TRUE(w);
    x11(*w).handleClientMessage(c.ev);
    EXPECT_EQ(got, c.want) << c.name;
    if (c.ev.data.data32[1] == xembedEmbeddedNotify && c.ev.type == embed) {
      EXPECT_EQ(x11(*w).embedder, 0x1234u) << c.name;
    }
    w->Close();
    x11(*w).handleClientMessage(message(xembedFocusOut));
    EXPECT_EQ(got, c.want) << c.name << ": delivered after close";
  }
}

TEST_F(X11, EmbedderAnnouncementArrivesFromTheHost) {
  auto w = open(Options{.Size = {20, 20}, .Input = 6});
  ASSERT_TRUE(w && w->Alive());
  xcb_client_message_event_t ev{};
  ev.response_type = XCB_CLIENT_MESSAGE;
  ev.format = 32;
  ev.window = x11(*w).id;
  ev.type = atom("_XEMBED");
  ev.data.data32[1] = xembedEmbeddedNotify;
  ev.data.data32[3] = parent;
  xcb_send_event(host->Conn(), 0, x11(*w).id, 0, reinterpret_cast<const char*>(&ev));
  host->Sync();
  auto in = waitEvent(x11(*w), XCB_CLIENT_MESSAGE);
  ASSERT_TRUE(in);
  x11(*w).handleClientMessage(*reinterpret_cast<xcb_client_message_event_t*>(in.get()));
  EXPECT_EQ(x11(*w).embedder, parent);
  EXPECT_TRUE(got.empty());
}

TEST_F(X11, UnmapClearsKeysAndLosesFocus) {
  auto w = open(Options{.Size = {20, 20}, .Input = 6});
  ASSERT_TRUE(w && w->Alive());
  x11Window& x = x11(*w);
  x.d->keys[38].down = true;
  x.d->keys[38].forwarded = true;
  x.d->lastKey = x11KeyID{true, 38, 99};
  x.d->echoes.push(x11KeyID{true, 38, 99});
  xcb_unmap_window(host->Conn(), x.id);
  host->Sync();
  auto ev = waitEvent(x, XCB_UNMAP_NOTIFY);
  ASSERT_TRUE(ev);
  x.handleUnmap(*reinterpret_cast<xcb_unmap_notify_event_t*>(ev.get()));
  EXPECT_EQ(got, std::vector<EventKind>{EventFocusOut});
  EXPECT_FALSE(x.d->keys[38].down);
  EXPECT_FALSE(x.d->keys[38].forwarded);
  EXPECT_EQ(x.d->lastKey, x11KeyID{});
  EXPECT_EQ(x.d->echoes.size(), 0u);
  EXPECT_FALSE(x.dead);

  // An unmap of some other window reported to this one changes nothing.
  xcb_unmap_notify_event_t other{};
  other.event = x.id;
  other.window = x.id + 1;
  got.clear();
  x.handleUnmap(other);
  EXPECT_TRUE(got.empty());
}

TEST_F(X11, HostDestroyingItsWindowKillsTheChild) {
  auto w = open(Options{.Size = {20, 20}});
  ASSERT_TRUE(w && w->Alive());
  x11Window& x = x11(*w);
  host->DestroyWindow(parent);
  auto ev = waitEvent(x, XCB_DESTROY_NOTIFY);
  ASSERT_TRUE(ev);
  x.handleDestroy(*reinterpret_cast<xcb_destroy_notify_event_t*>(ev.get()));
  EXPECT_EQ(got, std::vector<EventKind>{EventDestroyed});
  EXPECT_TRUE(x.dead);
  EXPECT_TRUE(x.d->windows.empty());

  // The handler kept the Window open.
  EXPECT_FALSE(w->closed());
  EXPECT_FALSE(w->Alive());
  EXPECT_EQ(w->Resize({40, 40}), ErrParentGone);
  std::vector<uint8_t> pix(20 * 20 * 4);
  EXPECT_EQ(w->Present(Image{pix, 80, Rect{0, 0, 20, 20}}), ErrParentGone);
  w->Close();
}

TEST_F(X11, PumpDeliversExposureAndDestruction) {
  auto w = open(Options{.Size = {20, 20}});
  ASSERT_TRUE(w);
  // Mapping the child exposes it.
  EXPECT_GT(w->Pump(256), 0);
  EXPECT_EQ(got, std::vector<EventKind>{EventExpose});

  got.clear();
  host->DestroyWindow(parent);
  w->Pump(256);
  EXPECT_EQ(got, std::vector<EventKind>{EventDestroyed});
  EXPECT_EQ(w->Resize({40, 40}), ErrParentGone);
  w->Close();
  EXPECT_EQ(w->Pump(256), 0);
}

TEST_F(X11, IdlePumpSendsNothingAndWaitsOnlyAfterItsOwnRequests) {
  auto w = open(Options{.Size = {20, 20}, .Input = InputKeyboard});
  ASSERT_TRUE(w);
  x11Window& x = x11(*w);
  w->Pump(256);  // waits once for what the open sent, and takes the exposure
  EXPECT_EQ(got, std::vector<EventKind>{EventExpose});
  // Ten seconds of ticks at 16 ms.
  EXPECT_EQ(xvfb::RequestsDuring(x.d->c(), [&] {
              for (int i = 0; i < 625; i++) EXPECT_EQ(w->Pump(256), 0);
            }),
            0u);

  // After a request of its own the next pump waits for the server once, so the focus the window
  // asked for arrives with that very pump; the one after is idle again.
  xcb_set_input_focus(host->Conn(), XCB_INPUT_FOCUS_POINTER_ROOT, parent, XCB_CURRENT_TIME);
  host->Sync();
  w->Pump(256);
  got.clear();
  w->Focus();
  EXPECT_EQ(xvfb::RequestsDuring(x.d->c(), [&] { w->Pump(256); }), 1u);
  EXPECT_EQ(got, std::vector<EventKind>{EventFocusIn});
  EXPECT_EQ(xvfb::RequestsDuring(x.d->c(), [&] { w->Pump(256); }), 0u);
}

TEST_F(X11, VisibleFollowsTheWindowItsAncestorsAndWhatCoversIt) {
  auto w = open(Options{.Size = {20, 20}});
  ASSERT_TRUE(w);
  xcb_connection_t* c = host->Conn();
  const xcb_window_t child = x11(*w).id;
  pumpAll(*w);
  EXPECT_TRUE(w->Visible());

  struct step {
    const char* what;
    std::function<void()> act;
    bool visible;
  };
  xcb_window_t cover = 0;
  const xcb_window_t frame = xcb_generate_id(c);
  const step steps[] = {
      // An embedder takes the child off the screen and puts it back.
      {"child unmapped", [&] { xcb_unmap_window(c, child); }, false},
      {"child mapped", [&] { xcb_map_window(c, child); }, true},
      // The host hides or minimises its own window: the child hears of it only by watching.
      {"parent unmapped", [&] { xcb_unmap_window(c, parent); }, false},
      {"parent mapped", [&] { xcb_map_window(c, parent); }, true},
      {"covered wholly", [&] { cover = host->CreateWindow(300, 200); }, false},
      {"uncovered", [&] { host->DestroyWindow(cover); }, true},
      // A window manager's frame, not yet mapped, takes the parent in; the new ancestor is
      // watched from then on.
      {"reparented into an unmapped frame",
       [&] {
         xcb_create_window(c, XCB_COPY_FROM_PARENT, frame, host->Screen().root, 0, 0, 300, 200, 0,
                           XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
         xcb_reparent_window(c, parent, frame, 0, 0);
       },
       false},
      {"frame mapped", [&] { xcb_map_window(c, frame); }, true},
      {"frame unmapped", [&] { xcb_unmap_window(c, frame); }, false},
  };
  for (const step& st : steps) {
    st.act();
    pumpAll(*w);
    EXPECT_EQ(w->Visible(), st.visible) << st.what;
  }
  xcb_destroy_window(c, frame);
  parent = 0;  // gone with the frame
  host->Sync();
  w->Close();
  EXPECT_FALSE(w->Visible());
}

TEST_F(X11, AliveNoticesADestroyedChildWithoutEvents) {
  auto w = open(Options{.Size = {20, 20}});
  ASSERT_TRUE(w && w->Alive());
  host->DestroyWindow(parent);
  EXPECT_FALSE(w->Alive());
}

TEST(X11Server, GoingAwayBreaksNothing) {
  auto s = xvfb::Server::Start();
  ASSERT_TRUE(s.has_value()) << s.error().Text();
  (*s)->Use();
  auto h = xvfb::Host::Connect((*s)->Display());
  ASSERT_TRUE(h.has_value());
  const xcb_window_t parent = (*h)->CreateWindow(64, 64);
  std::vector<EventKind> delivered;
  auto w = Open("X11EmbedWindowID", parent, Options{.Size = {32, 32}, .Handler = [&](Window&, Event ev) {
                  delivered.push_back(ev.Kind);
                  return true;
                }});
  ASSERT_TRUE(w.has_value()) << w.error().Text();
  ASSERT_TRUE((*w)->Alive());

  (*s)->Stop();
  // Writing first: the client must not learn of the loss by a fatal signal.
  std::vector<uint8_t> pix(32 * 32 * 4, 0x7F);
  (void)(*w)->Present(Image{pix, 32 * 4, Rect{0, 0, 32, 32}});
  EXPECT_FALSE((*w)->Alive());
  (void)(*w)->Resize({48, 48});
  (void)(*w)->Present(Image{pix, 32 * 4, Rect{0, 0, 32, 32}});
  // The server sends no DestroyNotify when it goes; the pump's read finds the connection closed.
  (*w)->Pump(256);
  EXPECT_EQ(delivered, std::vector<EventKind>{EventDestroyed});
  EXPECT_EQ((*w)->Present(Image{pix, 32 * 4, Rect{0, 0, 32, 32}}), ErrParentGone);
  (*w)->Pump(256);
  (*w)->Close();
  EXPECT_EQ(delivered, std::vector<EventKind>{EventDestroyed});
}

}  // namespace
}  // namespace nuvrel::native
