#include "ui/panelkit/fakes_test.h"

namespace nuvrel::panelkit {
namespace {

TEST(HostEvent, Translation) {
  using C = plugin::EditorKeyCode;
  constexpr uint8_t shift = plugin::EditorShift, alt = plugin::EditorAlt, command = plugin::EditorCommand,
                    control = plugin::EditorControl;
  struct Case {
    char32_t character;
    C code;
    uint8_t mods;
    native::Key key;
    int32_t rune;
    uint32_t raw;
    native::Modifiers want;
  } cases[] = {
      {0, C::Left, 0, native::KeyLeft, 0, noRawKey, 0},
      {0, C::Space, 0, native::KeySpace, ' ', noRawKey, 0},
      {0, C::Space, command, native::KeySpace, ' ', noRawKey, native::ModControl},
      {'2', C::None, 0, native::KeyNone, '2', noRawKey, 0},
      {'b', C::None, command, native::KeyNone, 0, 'b', native::ModControl},
      {'b', C::None, control, native::KeyNone, 0, noRawKey, native::ModControl},
      {'V', C::None, command | shift, native::KeyNone, 0, 'v', native::ModControl | native::ModShift},
      {'A', C::None, shift, native::KeyNone, 'A', noRawKey, native::ModShift},
      {3, C::None, command, native::KeyNone, 0, 'c', native::ModControl},
      {'1', C::None, command, native::KeyNone, 0, noRawKey, native::ModControl},
      {'.', C::None, 0, native::KeyNone, '.', noRawKey, 0},
      {0, C::Enter, 0, native::KeyEnter, 0, noRawKey, 0},
      {0, C::Backspace, 0, native::KeyBackspace, 0, noRawKey, 0},
      {0, C::Delete, 0, native::KeyDelete, 0, noRawKey, 0},
      {0, C::Tab, 0, native::KeyTab, 0, noRawKey, 0},
      {0, C::Escape, 0, native::KeyEscape, 0, noRawKey, 0},
      {0, C::PageUp, 0, native::KeyPageUp, 0, noRawKey, 0},
      {0, C::PageDown, 0, native::KeyPageDown, 0, noRawKey, 0},
      {0, C::End, 0, native::KeyEnd, 0, noRawKey, 0},
      {0, C::Home, 0, native::KeyHome, 0, noRawKey, 0},
      {0, C::Up, 0, native::KeyUp, 0, noRawKey, 0},
      {0, C::Right, 0, native::KeyRight, 0, noRawKey, 0},
      {0, C::Down, 0, native::KeyDown, 0, noRawKey, 0},
      {0, C::None, 0, native::KeyNone, 0, noRawKey, 0},
      {'x', C::None, alt, native::KeyNone, 0, noRawKey, native::ModAlt},
  };
  for (const auto& c : cases) {
    native::Event ev = hostEvent(plugin::EditorKey{c.character, c.code, c.mods});
    EXPECT_EQ(ev.Kind, native::EventKeyDown);
    EXPECT_EQ(ev.Key, c.key) << int(c.code);
    EXPECT_EQ(ev.Rune, c.rune) << int(c.code) << " " << uint32_t(c.character);
    EXPECT_EQ(ev.RawKey, c.raw) << int(c.code) << " " << uint32_t(c.character);
    EXPECT_EQ(ev.Mods, c.want) << int(c.code);
  }
}

class scaleSkin : public Skin {
 public:
  double scale = 0;
  void Paint(raster::Image&, double s, const std::vector<State>&) override { scale = s; }
  bool Tick() override { return false; }
};

class Adapter : public ::testing::Test {
 protected:
  rig r;
  std::unique_ptr<editor> ed;
  void SetUp() override {
    r.source.params[0] = linearParam(0, "Drive", 0, 1);
    r.params->values = {{0, 0.25}};
    Layout l;
    l.Title = "Tarnwick";
    l.Width = 784;
    l.Height = 320;
    l.Controls.push_back(dialAt(0, 100, 100, 40));
    r.build(std::move(l));
    r.s().focus = r.s().widgets[0].get();
    ed = std::make_unique<editor>(std::move(r.panel));
  }
  bool host(plugin::EditorKeyCode code, bool down = true) { return ed->hostKey(plugin::EditorKey{0, code, 0}, down); }
};

TEST_F(Adapter, HostKeysStopOnceTheWindowDeliversKeys) {
  EXPECT_TRUE(host(plugin::EditorKeyCode::Up));  // KEY_UP
  EXPECT_DOUBLE_EQ(r.params->values[0], 0.26);
  EXPECT_FALSE(host(plugin::EditorKeyCode::Up, false));  // releases only matter to a raw input handler

  EXPECT_TRUE(ed->event(keyDown(native::KeyUp)));
  EXPECT_TRUE(ed->nativeKeys);
  EXPECT_DOUBLE_EQ(r.params->values[0], 0.27);
  r.params->take();
  EXPECT_FALSE(host(plugin::EditorKeyCode::Up));
  EXPECT_TRUE(r.params->take().empty());

  native::Event out;
  out.Kind = native::EventFocusOut;
  ed->event(out);
  EXPECT_FALSE(ed->nativeKeys);
  EXPECT_EQ(ed->panel->state().focus, nullptr);  // focus loss also unfocuses the dial
  ed->panel->state().focus = ed->panel->state().widgets[0].get();
  EXPECT_TRUE(host(plugin::EditorKeyCode::Up));
  EXPECT_DOUBLE_EQ(r.params->values[0], 0.28);
}

TEST_F(Adapter, UsedKeyEquivalentMeansNativeKeys) {
  native::Event eq;
  eq.Kind = native::EventKeyEquivalent;
  eq.Mods = native::ModMeta;
  eq.Rune = 'a';
  EXPECT_FALSE(ed->event(eq));
  EXPECT_FALSE(ed->nativeKeys);
  ed->panel->state().open(ed->panel->state().widgets[0].get());
  EXPECT_TRUE(ed->event(eq));
  EXPECT_TRUE(ed->nativeKeys);
}

TEST_F(Adapter, PaintsAtTheSmallerScale) {
  auto skin = std::make_shared<scaleSkin>();
  ed->panel->state().layout.Skin = skin;
  EXPECT_EQ(ed->LogicalSize(), (plugin::EditorSize{784, 320}));
  struct Case {
    int w, h;
    double want;
  } cases[] = {{1176, 480, 1.5}, {1176, 400, 1.25}, {784, 320, 1}};
  for (const auto& c : cases) {
    editorkit::Frame f;
    f.RGBA = raster::NewImage(c.w, c.h);
    f.Logical = {784, 320};
    f.ScaleX = double(c.w) / 784;
    f.ScaleY = double(c.h) / 320;
    ed->Paint(f);
    EXPECT_EQ(skin->scale, c.want) << c.w << "x" << c.h;
  }
}

TEST_F(Adapter, WindowWithoutAKitDoesNothing) {
  EXPECT_FALSE(ed->Capture());
  ed->ReleaseCapture();
  ed->Focus();
  ed->Invalidate();
  ed->SetClipboardText("x");
  ed->RequestClipboardText();
}

TEST(NewEditor, BuildErrorIsLoggedAndGivesNoView) {
  mapSource src;
  plugin::EditorContext ctx;
  Layout l;
  l.Title = "Tarnwick";
  l.Controls.push_back(dialAt(3, 0, 0, 0));
  ::testing::internal::CaptureStderr();
  auto view = NewEditor(ctx, src, l);
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(view, nullptr);
  EXPECT_NE(log.find("panelkit: \"Tarnwick\" has no parameter 3\n"), std::string::npos) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
  EXPECT_EQ(log[4], '/');  // dated

  EXPECT_EQ(NewView(ctx, nullptr), nullptr);
}

TEST(NewEditor, ViewHasTheLayoutSize) {
  mapSource src;
  src.params[0] = linearParam(0, "Drive", 0, 1);
  plugin::EditorContext ctx;
  Layout l;
  l.Title = "Feldspan";
  l.Width = 784;
  l.Height = 320;
  l.Controls.push_back(dialAt(0, 100, 100, 40));
  auto view = NewEditor(ctx, src, l);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->InitialSize(), (plugin::EditorSize{784, 320}));
  auto* scalable = dynamic_cast<plugin::ScalableEditor*>(view.get());
  ASSERT_NE(scalable, nullptr);
  EXPECT_FALSE(scalable->SetScaleFactor(1.5f));
  EXPECT_EQ(view->InitialSize(), (plugin::EditorSize{1176, 480}));
  EXPECT_EQ(dynamic_cast<plugin::ResizableEditor*>(view.get()), nullptr);
}

}  // namespace
}  // namespace nuvrel::panelkit
