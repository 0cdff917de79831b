// The whole editor of each edition, idle on a private X server: open, hidden or minimised by its
// host, and covered by another window, it sends not one X request over ten seconds of ticks, and
// a value the host changes meanwhile is painted once the editor can be seen again.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <array>
#include <functional>
#include <memory>

#include "plugins/tarnwick/editor/editor.h"
#include "plugins/tarnwick/engine/processor.h"
#include "tests/xvfb/suite.h"
#include "ui/native/x11.h"
#include "ui/panelkit/panel_internal.h"

namespace tarnwick {
namespace {

namespace editorkit = nuvrel::editorkit;
namespace native = nuvrel::native;
namespace panelkit = nuvrel::panelkit;
namespace plugin = nuvrel::plugin;

// Ten seconds of the editor kit's 16 ms ticks.
constexpr int tenSeconds = 625;

// The host's values, which the test changes as automation would.
class hostParams final : public editorkit::Params {
 public:
  std::array<double, 4> values{0.5, 0.5, 0.5, 0.5};
  std::pair<double, bool> Normalized(uint32_t id) override {
    return id < values.size() ? std::pair{values[id], true} : std::pair{0.0, false};
  }
  nuvrel::errors::Error BeginEdit(uint32_t) override { return {}; }
  nuvrel::errors::Error PerformEdit(uint32_t, double) override { return {}; }
  nuvrel::errors::Error EndEdit(uint32_t) override { return {}; }
};

// The edition's own skin, counting the frames it paints.
class countingSkin final : public panelkit::Skin {
 public:
  explicit countingSkin(std::shared_ptr<panelkit::Skin> inner) : inner(std::move(inner)) {}
  void Paint(nuvrel::raster::Image& img, double scale, const std::vector<panelkit::State>& states) override {
    paints++;
    inner->Paint(img, scale, states);
  }
  bool Tick() override { return inner->Tick(); }
  std::shared_ptr<panelkit::Skin> inner;
  int paints = 0;
};

class EditorIdle : public nuvrel::xvfb::HostSuite {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(HostSuite::SetUp());
    connectHost(editorWidth, editorHeight);
  }
};

TEST_F(EditorIdle, SendsNothingOpenHiddenOrCovered) {
  xcb_connection_t* c = host->Conn();
  for (uint8_t edition : {archiveEditor, feldspanZIP}) {
    SCOPED_TRACE(editionOf(edition).title);
    processor p(edition);
    auto params = std::make_shared<hostParams>();
    panelkit::Layout l = layout(p);
    auto skin = std::make_shared<countingSkin>(l.Skin);
    l.Skin = skin;
    auto panel = panelkit::New(params, editorSource(p), std::move(l));
    ASSERT_TRUE(panel.has_value()) << panel.error().Text();
    auto content = std::make_shared<panelkit::editor>(std::move(*panel));

    plugin::EditorContext ctx;
    std::function<void()> timer;
    ctx.startTimer = [&](std::chrono::nanoseconds, std::function<void()> t)
        -> nuvrel::errors::Result<plugin::TimerStop> {
      timer = std::move(t);
      return plugin::TimerStop([] {});
    };
    auto view = editorkit::New(ctx, content, panelkit::viewOptions(content->panel->GetLayout()));
    ASSERT_FALSE(view->Attach(parent));
    ASSERT_NE(content->kit, nullptr);
    native::Window* win = content->kit->Window();
    xcb_connection_t* editorConn = static_cast<native::x11Window*>(win->backend())->d->c();
    auto tick = [&](int n) {
      for (int i = 0; i < n; i++) timer();
    };
    auto requestsOverTenSeconds = [&] { return nuvrel::xvfb::RequestsDuring(editorConn, [&] { tick(tenSeconds); }); };
    // The host's action reaches the editor, which answers it, and then it has nothing to do.
    auto settle = [&] {
      host->Sync();
      tick(3);
    };
    settle();
    EXPECT_EQ(requestsOverTenSeconds(), 0u) << "open";

    xcb_window_t cover = 0;
    struct way {
      const char* what;
      std::function<void()> hide, show;
    } ways[] = {
        // A window manager's minimise and a host's close button both unmap the host's window.
        {"hidden", [&] { xcb_unmap_window(c, parent); }, [&] { xcb_map_window(c, parent); }},
        {"covered", [&] { cover = host->CreateWindow(editorWidth + 10, editorHeight + 10); },
         [&] { host->DestroyWindow(cover); }},
    };
    for (const way& w : ways) {
      w.hide();
      settle();
      ASSERT_FALSE(win->Visible()) << w.what;
      EXPECT_EQ(requestsOverTenSeconds(), 0u) << w.what;
      // Automation while nobody looks: nothing is painted, nothing is sent.
      const int paints = skin->paints;
      params->values[frequencyID] += 0.1;
      EXPECT_EQ(requestsOverTenSeconds(), 0u) << w.what << ", with a value changed";
      EXPECT_EQ(skin->paints, paints) << w.what;

      w.show();
      settle();
      EXPECT_EQ(skin->paints, paints + 1) << w.what << ": the new value is not shown";
      settle();
      EXPECT_EQ(requestsOverTenSeconds(), 0u) << w.what << ", shown again";
    }
    view->Remove();
  }
}

}  // namespace
}  // namespace tarnwick
