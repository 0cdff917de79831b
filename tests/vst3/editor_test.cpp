// The product's editor the way a host opens it: a view embedded into a host window on a real X
// server, painted from the host's run loop, and driven by the mouse.
#include "tests/vst3/x11_fixture.h"

namespace nuvrel::hosttest {
namespace {

class EditorTest : public X11ProductTest {};

TEST_F(EditorTest, OpensPaintsAndTurnsAKnob) {
  auto instance = module->CreateInstance("Tarnwick");
  ASSERT_TRUE(instance.has_value());
  auto handler = rh::Make<rh::ComponentHandler>();
  ASSERT_EQ(instance->controller->setComponentHandler(handler.Get()), sb::kResultOk);
  auto view = instance->CreateView();
  ASSERT_TRUE(view);
  EXPECT_EQ(view->isPlatformTypeSupported(sb::kPlatformTypeX11EmbedWindowID), sb::kResultTrue);
  sb::ViewRect size{};
  ASSERT_EQ(view->getSize(&size), sb::kResultOk);
  EXPECT_EQ(size.right - size.left, 784);
  EXPECT_EQ(size.bottom - size.top, 320);

  auto frame = rh::Make<rh::PlugFrame>();
  ASSERT_EQ(view->setFrame(frame.Get()), sb::kResultOk);
  const xcb_window_t parent = host->CreateWindow(784, 320);
  ASSERT_NE(parent, 0u);
  ASSERT_EQ(view->attached(reinterpret_cast<void*>(uintptr_t(parent)), sb::kPlatformTypeX11EmbedWindowID),
            sb::kResultOk);
  ASSERT_EQ(frame->Timers().size(), 1u);
  for (int i = 0; i < 3; ++i) {
    frame->Tick();
    host->Sync();
  }
  const xcb_window_t editor = child(parent);
  ASSERT_NE(editor, 0u);
  auto shot = pixels(editor, 784, 320);
  ASSERT_EQ(shot.size(), size_t(784 * 320 * 4));
  writePNG("tarnwick_editor_window.png", shot, 784, 320);
  // The plate is orange: not one flat colour, and warm in its upper middle.
  const uint8_t* sky = &shot[(40 * 784 + 392) * 4];
  EXPECT_GT(int(sky[0]), int(sky[2]) + 60) << int(sky[0]) << "," << int(sky[1]) << "," << int(sky[2]);

  // Drag the frequency knob upwards by 100 pixels: half its travel.
  const auto knob = host->Translate(editor, 306, 189);
  ASSERT_TRUE(knob.has_value());
  const auto [x, y] = *knob;
  const double before = instance->controller->getParamNormalized(0);
  host->DragUp(x, y, 100, 10, [&] { frame->Tick(); });
  const double after = instance->controller->getParamNormalized(0);
  EXPECT_GT(after, before + 0.2) << before << " -> " << after;
  EXPECT_EQ(handler->Count(rh::HandlerCall::Kind::BeginEdit), 1u);
  EXPECT_GE(handler->Count(rh::HandlerCall::Kind::PerformEdit), 1u);
  EXPECT_EQ(handler->Count(rh::HandlerCall::Kind::EndEdit), 1u);

  EXPECT_EQ(view->removed(), sb::kResultOk);
  EXPECT_TRUE(frame->Timers().empty());
  view = nullptr;
  host->DestroyWindow(parent);
}

TEST_F(EditorTest, HostControlsHaveNoEditor) {
  auto instance = module->CreateInstance("Tarnwick (Host Controls)");
  ASSERT_TRUE(instance.has_value());
  EXPECT_FALSE(instance->CreateView());
}

}  // namespace
}  // namespace nuvrel::hosttest
