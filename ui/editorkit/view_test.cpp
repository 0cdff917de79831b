#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <limits>
#include <thread>

#include "tests/xvfb/xvfb.h"
#include "ui/editorkit/editorkit.h"
#include "ui/native/x11.h"

namespace nuvrel::editorkit {
namespace {

using namespace std::chrono_literals;

// Plays the host's side of the editor context: records resize requests and keeps the timer's
// tick for the test to drive.
struct fakeHost {
  plugin::EditorContext ctx;
  std::vector<EditorSize> requests;
  errors::Error resizeErr;
  errors::Error timerErr;
  std::function<void()> onStartTimer;
  std::function<void()> tick;
  std::chrono::nanoseconds interval{0};
  bool running = false;
  int stops = 0;

  fakeHost() {
    ctx.resize = [this](EditorSize s) {
      requests.push_back(s);
      return resizeErr;
    };
    ctx.startTimer = [this](std::chrono::nanoseconds iv,
                            std::function<void()> t) -> errors::Result<plugin::TimerStop> {
      if (onStartTimer) onStartTimer();
      if (timerErr) return errors::Fail(timerErr);
      interval = iv;
      tick = std::move(t);
      running = true;
      return plugin::TimerStop([this] {
        running = false;
        stops++;
      });
    };
  }
  void fire() {
    if (running) tick();
  }
};

// Paints one colour and records what reaches it.
struct fakeContent : Content, Attacher, Ticker, HostKeys {
  EditorSize logical{784, 320};
  raster::Color color{10, 200, 30, 255};
  int paints = 0, attached = 0, detached = 0, ticks = 0;
  Frame painted;
  std::vector<native::Event> events;
  std::function<bool(Kit&, const native::Event&)> onEvent;
  ParamDrag drag;

  EditorSize LogicalSize() override { return logical; }
  void Paint(Frame& frame) override {
    paints++;
    for (int y = 0; y < frame.RGBA.Height; y++) {
      for (int x = 0; x < frame.RGBA.Width; x++) {
        uint8_t* p = frame.RGBA.At(x, y);
        p[0] = color.R, p[1] = color.G, p[2] = color.B, p[3] = color.A;
      }
    }
    painted.Logical = frame.Logical;
    painted.ScaleX = frame.ScaleX;
    painted.ScaleY = frame.ScaleY;
    painted.RGBA.Width = frame.RGBA.Width;
    painted.RGBA.Height = frame.RGBA.Height;
  }
  bool Event(Kit& kit, const native::Event& ev) override {
    events.push_back(ev);
    return onEvent ? onEvent(kit, ev) : false;
  }
  void Attached(Kit& kit) override {
    attached++;
    kit.Track(&drag);
    kit.Track(&drag);
  }
  void Detached(Kit&) override { detached++; }
  void Tick(Kit&) override { ticks++; }
  bool HostKey(Kit& kit, EditorKey key, bool) override {
    kit.Invalidate();
    return key.Code == plugin::EditorKeyCode::Left;
  }
};

struct fakeParams : Params {
  std::vector<std::string> calls;
  std::pair<double, bool> Normalized(uint32_t) override { return {0.5, true}; }
  errors::Error BeginEdit(uint32_t id) override {
    calls.push_back("begin " + std::to_string(id));
    return {};
  }
  errors::Error PerformEdit(uint32_t, double) override { return {}; }
  errors::Error EndEdit(uint32_t id) override {
    calls.push_back("end " + std::to_string(id));
    return {};
  }
};

class EditorView : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto s = xvfb::Server::Start({1600, 1000, 24});
    ASSERT_TRUE(s.has_value()) << s.error().Text();
    server = std::move(*s);
    server->Use();
    auto h = xvfb::Host::Connect(server->Display());
    ASSERT_TRUE(h.has_value()) << h.error().Text();
    host = std::move(*h);
  }
  static void TearDownTestSuite() {
    host.reset();
    server.reset();
  }

  void SetUp() override {
    parent = host->CreateWindow(1400, 700);
    ASSERT_NE(parent, 0u);
    params = std::make_shared<fakeParams>();
    content->drag.Params = params;
  }
  void TearDown() override {
    view.reset();
    if (parent != 0) host->DestroyWindow(parent);
  }

  void make(Options opts = {}) { view = New(fh.ctx, content, std::move(opts)); }
  // Attaches a plain view and keeps the kit its content is handed.
  void attachKeepingTheKit() {
    content->onEvent = [this](Kit& k, const native::Event&) {
      kitSeen = &k;
      return false;
    };
    make();
    ASSERT_FALSE(view->Attach(parent));
    input().OnFocus(true);
    ASSERT_NE(kit(), nullptr);
    ASSERT_NE(kit()->Window(), nullptr);
  }
  Kit* kit() { return kitSeen; }
  plugin::EditorInput& input() { return dynamic_cast<plugin::EditorInput&>(*view); }
  plugin::ScalableEditor& scalable() { return dynamic_cast<plugin::ScalableEditor&>(*view); }

  // The editor's window inside the host's, or 0.
  xcb_window_t child() {
    xcb_connection_t* c = host->Conn();
    xcb_query_tree_reply_t* r = xcb_query_tree_reply(c, xcb_query_tree(c, parent), nullptr);
    if (r == nullptr) return 0;
    xcb_window_t id = xcb_query_tree_children_length(r) > 0 ? xcb_query_tree_children(r)[0] : 0;
    std::free(r);
    return id;
  }

  // The child's pixel as 0xRRGGBB (24-bit server, 32 bits per pixel, least significant first).
  uint32_t pixel(int x, int y) {
    xcb_connection_t* c = host->Conn();
    xcb_get_image_reply_t* r = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, child(), int16_t(x), int16_t(y), 1, 1, ~0u), nullptr);
    if (r == nullptr) return 0xDEADBEEF;
    const uint8_t* p = xcb_get_image_data(r);
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    std::free(r);
    return v;
  }

  static uint32_t rgb(raster::Color c) { return uint32_t(c.R) << 16 | uint32_t(c.G) << 8 | c.B; }

  // Ticks until the content has seen an event of this kind, or a while has passed.
  bool tickUntil(native::EventKind kind) {
    const auto end = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < end) {
      host->Sync();
      fh.fire();
      for (const auto& ev : content->events) {
        if (ev.Kind == kind) return true;
      }
      std::this_thread::sleep_for(2ms);
    }
    return false;
  }

  // A button press at the child's pixel (x, y), by the server's test extension.
  void press(int x, int y) {
    xcb_connection_t* c = host->Conn();
    xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, child(), host->Screen().root, int16_t(x), int16_t(y)), nullptr);
    ASSERT_NE(t, nullptr);
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, host->Screen().root, t->dst_x, t->dst_y, 0);
    std::free(t);
    xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    host->Sync();
  }

  // Whether another client could grab the pointer now (it cannot while the editor holds it).
  bool hostCanGrab() {
    xcb_connection_t* c = host->Conn();
    xcb_grab_pointer_reply_t* r = xcb_grab_pointer_reply(
        c,
        xcb_grab_pointer(c, 0, parent, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                         XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
        nullptr);
    bool ok = r && r->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(r);
    if (ok) xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    host->Sync();
    return ok;
  }

  static inline std::unique_ptr<xvfb::Server> server;
  static inline std::unique_ptr<xvfb::Host> host;
  xcb_window_t parent = 0;
  fakeHost fh;
  std::shared_ptr<fakeContent> content = std::make_shared<fakeContent>();
  std::shared_ptr<fakeParams> params;
  std::unique_ptr<plugin::EditorView> view;
  Kit* kitSeen = nullptr;
};

TEST_F(EditorView, AttachPaintsAndPresentsTheFirstFrame) {
  make();
  ASSERT_FALSE(view->Attach(parent));
  EXPECT_EQ(fh.interval, 16ms);
  EXPECT_TRUE(fh.running);
  EXPECT_EQ(content->attached, 1);
  EXPECT_EQ(content->paints, 1);
  EXPECT_EQ(content->painted.RGBA.Width, 784);
  EXPECT_EQ(content->painted.RGBA.Height, 320);
  EXPECT_EQ(content->painted.ScaleX, 1);
  EXPECT_TRUE(fh.requests.empty());

  fh.fire();  // nothing dirty: no paint
  EXPECT_EQ(content->paints, 1);
  EXPECT_EQ(content->ticks, 1);
  host->Sync();
  EXPECT_EQ(pixel(0, 0), rgb(content->color));
  EXPECT_EQ(pixel(783, 319), rgb(content->color));

  errors::Error again = view->Attach(parent);
  ASSERT_TRUE(again);
  EXPECT_EQ(again.Text(), "editorkit: invalid attachment");
}

TEST_F(EditorView, TickIntervalFromOptions) {
  Options o;
  o.Tick = 5ms;
  make(o);
  ASSERT_FALSE(view->Attach(parent));
  EXPECT_EQ(fh.interval, 5ms);
}

TEST_F(EditorView, InvalidateRepaintsAtTheNextTick) {
  ASSERT_NO_FATAL_FAILURE(attachKeepingTheKit());
  const int before = content->paints;
  content->color = {200, 20, 90, 255};
  kit()->Invalidate();
  fh.fire();
  EXPECT_EQ(content->paints, before + 1);
  host->Sync();
  EXPECT_EQ(pixel(100, 100), rgb(content->color));
}

TEST_F(EditorView, NothingIsPaintedWhileTheWindowCannotBeSeen) {
  ASSERT_NO_FATAL_FAILURE(attachKeepingTheKit());
  xcb_connection_t* editorConn = static_cast<native::x11Window*>(kit()->Window()->backend())->d->c();
  xcb_connection_t* c = host->Conn();
  ASSERT_TRUE(tickUntil(native::EventExpose));  // the first exposure shows the first frame again
  xcb_window_t cover = 0;
  struct way {
    const char* what;
    std::function<void()> hide, show;
  } ways[] = {
      {"the host hides its window", [&] { xcb_unmap_window(c, parent); }, [&] { xcb_map_window(c, parent); }},
      {"another window covers it", [&] { cover = host->CreateWindow(1600, 1000); },
       [&] { host->DestroyWindow(cover); }},
  };
  for (const way& w : ways) {
    w.hide();
    host->Sync();
    fh.fire();
    ASSERT_FALSE(kit()->Window()->Visible()) << w.what;
    const int before = content->paints;
    content->color = {raster::Color{uint8_t(content->color.R + 40), 90, 160, 255}};
    kit()->Invalidate();
    // Ten seconds of ticks with a change waiting: no paint, and not one request.
    EXPECT_EQ(xvfb::RequestsDuring(editorConn, [&] {
                for (int i = 0; i < 625; i++) fh.fire();
              }),
              0u)
        << w.what;
    EXPECT_EQ(content->paints, before) << w.what;

    w.show();
    content->events.clear();
    ASSERT_TRUE(tickUntil(native::EventExpose)) << w.what;
    EXPECT_EQ(content->paints, before + 1) << w.what;
    host->Sync();
    EXPECT_EQ(pixel(100, 100), rgb(content->color)) << w.what;
  }
}

TEST_F(EditorView, ButtonPressAtScaleOneAndAHalf) {
  Options o;
  o.Scalable = true;
  make(o);
  ASSERT_FALSE(scalable().SetScaleFactor(1.5f));
  EXPECT_EQ(view->InitialSize(), (EditorSize{1176, 480}));
  ASSERT_FALSE(view->Attach(parent));
  // The target set before attaching is asked for at the attach; the host answers with Resize.
  ASSERT_EQ(fh.requests, (std::vector<EditorSize>{{1176, 480}}));
  ASSERT_FALSE(view->Resize({1176, 480}));
  EXPECT_EQ(content->painted.RGBA.Width, 1176);
  EXPECT_DOUBLE_EQ(content->painted.ScaleX, 1.5);
  EXPECT_DOUBLE_EQ(content->painted.ScaleY, 1.5);
  host->Sync();
  EXPECT_EQ(pixel(1175, 479), rgb(content->color));

  press(300, 150);
  ASSERT_TRUE(tickUntil(native::EventPointerDown));
  for (const auto& ev : content->events) {
    if (ev.Kind != native::EventPointerDown) continue;
    EXPECT_EQ(ev.Button, native::ButtonLeft);
    EXPECT_DOUBLE_EQ(ev.X, 200);
    EXPECT_DOUBLE_EQ(ev.Y, 100);
  }

  // The wheel from the host lands at the last pointer position.
  content->events.clear();
  input().OnWheel(2);
  ASSERT_EQ(content->events.size(), 1u);
  EXPECT_EQ(content->events[0].Kind, native::EventWheel);
  EXPECT_EQ(content->events[0].WheelY, 2);
  EXPECT_DOUBLE_EQ(content->events[0].X, 200);
  EXPECT_DOUBLE_EQ(content->events[0].Y, 100);
}

// A wheel step that is not a number would stick in the content's notch accumulators for good.
TEST_F(EditorView, HostWheelThatIsNotFiniteIsNotUsed) {
  content->onEvent = [](Kit&, const native::Event&) { return true; };
  make();
  ASSERT_FALSE(view->Attach(parent));
  content->events.clear();
  for (float d : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                  -std::numeric_limits<float>::infinity()}) {
    EXPECT_FALSE(input().OnWheel(d)) << d;
  }
  EXPECT_TRUE(content->events.empty());
  EXPECT_TRUE(input().OnWheel(-1));
  ASSERT_EQ(content->events.size(), 1u);
  EXPECT_EQ(content->events[0].WheelY, -1);
}

TEST_F(EditorView, RefusedResizeAtAttachGivesUpTheTarget) {
  Options o;
  o.Scalable = true;
  make(o);
  ASSERT_FALSE(scalable().SetScaleFactor(1.25f));
  fh.resizeErr = errors::New("host: no");
  ASSERT_FALSE(view->Attach(parent));
  EXPECT_EQ(view->InitialSize(), (EditorSize{784, 320}));

  // Attached, a refused request restores the previous target and is returned.
  errors::Error err = scalable().SetScaleFactor(2.0f);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Text(), "host: no");
  EXPECT_EQ(view->InitialSize(), (EditorSize{784, 320}));
}

TEST_F(EditorView, ResizableViewFollowsTheHost) {
  Options o;
  o.Constrain = [](EditorSize s) { return s; };
  make(o);
  ASSERT_FALSE(view->Attach(parent));
  content->color = {1, 2, 3, 255};
  ASSERT_FALSE(view->Resize({400, 200}));
  EXPECT_EQ(view->InitialSize(), (EditorSize{400, 200}));
  EXPECT_EQ(content->painted.RGBA.Width, 400);
  EXPECT_DOUBLE_EQ(content->painted.ScaleX, 400.0 / 784);
  host->Sync();
  xcb_connection_t* c = host->Conn();
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, child()), nullptr);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->width, 400);
  EXPECT_EQ(g->height, 200);
  std::free(g);
  EXPECT_EQ(pixel(399, 199), rgb(content->color));
}

TEST_F(EditorView, RemoveDetachesAndClosesTheWindow) {
  make();
  auto& embedded = dynamic_cast<plugin::EmbeddedEditor&>(*view);
  EXPECT_EQ(embedded.WindowID(), 0u);
  ASSERT_FALSE(view->Attach(parent));
  ASSERT_NE(child(), 0u);
  // Its own window, for hosts that embed it by its ID; none once removed.
  EXPECT_EQ(embedded.WindowID(), child());
  view->Remove();
  EXPECT_EQ(embedded.WindowID(), 0u);
  EXPECT_EQ(fh.stops, 1);
  EXPECT_EQ(content->detached, 1);
  const auto end = std::chrono::steady_clock::now() + 2s;
  while (child() != 0 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(2ms);
  EXPECT_EQ(child(), 0u);
  view->Remove();
  EXPECT_EQ(content->detached, 1);

  // Attaching again works and keeps the tracked gesture registered once.
  ASSERT_FALSE(view->Attach(parent));
  EXPECT_EQ(content->attached, 2);
}

TEST_F(EditorView, FocusLossEndsTheDragAndReleasesTheCapture) {
  content->onEvent = [this](Kit& k, const native::Event& ev) {
    if (ev.Kind == native::EventFocusIn) {
      EXPECT_FALSE(content->drag.Begin(7, ev.X, ev.Y));
      EXPECT_TRUE(k.Capture());
    }
    return true;
  };
  make();
  ASSERT_FALSE(view->Attach(parent));
  input().OnFocus(true);
  ASSERT_TRUE(content->drag.Active());
  EXPECT_FALSE(hostCanGrab());

  input().OnFocus(false);
  EXPECT_FALSE(content->drag.Active());
  EXPECT_EQ(params->calls, (std::vector<std::string>{"begin 7", "end 7"}));
  // The ungrab travels on the editor's connection and the server may serve the host first.
  const auto end = std::chrono::steady_clock::now() + 2s;
  while (!hostCanGrab() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(2ms);
  EXPECT_TRUE(hostCanGrab());
}

TEST_F(EditorView, RemoveEndsTheDrag) {
  make();
  ASSERT_FALSE(view->Attach(parent));
  ASSERT_FALSE(content->drag.Begin(3, 0, 0));
  view->Remove();
  EXPECT_EQ(params->calls, (std::vector<std::string>{"begin 3", "end 3"}));
}

TEST_F(EditorView, HostKeysFlush) {
  make();
  ASSERT_FALSE(view->Attach(parent));
  const int before = content->paints;
  EXPECT_TRUE(input().OnKey({0, plugin::EditorKeyCode::Left, 0}, true));
  EXPECT_FALSE(input().OnKey({'a', plugin::EditorKeyCode::None, 0}, true));
  EXPECT_EQ(content->paints, before + 2);
}

TEST_F(EditorView, HostDestroyingItsWindowDetachesTheView) {
  make();
  ASSERT_FALSE(view->Attach(parent));
  host->DestroyWindow(parent);
  parent = 0;
  ASSERT_TRUE(tickUntil(native::EventDestroyed));
  EXPECT_EQ(content->detached, 1);
  EXPECT_EQ(fh.stops, 1);
  EXPECT_FALSE(fh.running);
  view->Remove();
  EXPECT_EQ(content->detached, 1);
}

TEST_F(EditorView, TimerFailures) {
  {
    make();
    fh.timerErr = errors::New("host: no run loop");
    errors::Error err = view->Attach(parent);
    ASSERT_TRUE(err);
    EXPECT_EQ(err.Text(), "host: no run loop");
    EXPECT_EQ(content->attached, 0);
    EXPECT_EQ(content->detached, 1);  // the view was removed
    EXPECT_TRUE(input().OnWheel(1) == false);
  }
  {
    fh.timerErr = {};
    make();
    fh.onStartTimer = [this] { view->Remove(); };
    errors::Error err = view->Attach(parent);
    ASSERT_TRUE(err);
    EXPECT_EQ(err.Text(), "editorkit: view removed during timer registration");
    EXPECT_EQ(fh.stops, 1);
    fh.onStartTimer = nullptr;
  }
  {
    plugin::EditorContext bare;
    auto v = New(bare, content, {});
    errors::Error err = v->Attach(parent);
    EXPECT_TRUE(err);
  }
}

TEST_F(EditorView, RemovedDuringAttached) {
  struct removing : fakeContent {
    plugin::EditorView* v = nullptr;
    void Attached(Kit&) override { v->Remove(); }
  };
  auto c = std::make_shared<removing>();
  view = New(fh.ctx, c, {});
  c->v = view.get();
  errors::Error err = view->Attach(parent);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Text(), "editorkit: view removed during attachment");
  EXPECT_EQ(c->paints, 0);
}

// A server that dies sends no DestroyNotify; the view still has to let go of the window, the
// timer and the open gesture, at the first tick after.
TEST(EditorViewServerDeath, DetachesTheView) {
  const char* old = std::getenv("DISPLAY");
  const std::string before = old ? old : "";
  auto s = xvfb::Server::Start({800, 600, 24});
  ASSERT_TRUE(s.has_value()) << s.error().Text();
  std::unique_ptr<xvfb::Server> server = std::move(*s);
  server->Use();
  auto h = xvfb::Host::Connect(server->Display());
  ASSERT_TRUE(h.has_value()) << h.error().Text();
  std::unique_ptr<xvfb::Host> host = std::move(*h);
  const uint32_t parent = host->CreateWindow(800, 400);
  ASSERT_NE(parent, 0u);

  fakeHost fh;
  auto content = std::make_shared<fakeContent>();
  auto params = std::make_shared<fakeParams>();
  content->drag.Params = params;
  auto view = New(fh.ctx, content, {});
  ASSERT_FALSE(view->Attach(parent));
  ASSERT_FALSE(content->drag.Begin(3, 0, 0));
  server->Stop();

  // The next tick's read finds the connection closed; nothing waits for a server that is gone.
  fh.fire();
  EXPECT_FALSE(fh.running);
  EXPECT_EQ(content->detached, 1);
  EXPECT_FALSE(content->drag.Active());
  EXPECT_EQ(params->calls, (std::vector<std::string>{"begin 3", "end 3"}));
  ASSERT_FALSE(content->events.empty());
  EXPECT_EQ(content->events.back().Kind, native::EventDestroyed);
  view->Remove();
  EXPECT_EQ(content->detached, 1);

  host.reset();
  if (old) setenv("DISPLAY", before.c_str(), 1);
  else unsetenv("DISPLAY");
}

}  // namespace
}  // namespace nuvrel::editorkit
