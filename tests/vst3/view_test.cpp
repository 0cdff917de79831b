// The plug view as a host sees it: creation, attachment, input, sizes, scale, host timers on the
// frame's run loop, resize requests, the editor's parameter edits and the view's final release,
// driven through the test module's switchable editor.
#include <array>
#include <cmath>
#include <limits>

#include "framework/plugin/editor.h"
#include "tests/vst3/host_fixture.h"

namespace nuvrel::hosttest {
namespace {

namespace tm = nuvrel::testmodule;
namespace sl = Steinberg::Linux;

void* const parentWindow = reinterpret_cast<void*>(uintptr_t(0x2a00005));
constexpr const char* x11 = "X11EmbedWindowID";
constexpr int32_t int32Max = std::numeric_limits<int32_t>::max();
constexpr int32_t int32Min = std::numeric_limits<int32_t>::min();
constexpr sb::int16 keyReturn = 4;  // VST3 virtual key code
constexpr sb::int16 shiftKey = 1;   // VST3 key modifier bit

std::array<int32_t, 4> edges(const sb::ViewRect& r) { return {r.left, r.top, r.right, r.bottom}; }

class ViewTest : public BundleTest<testBundle> {
 protected:
  void SetUp() override {
    ASSERT_NE(module, nullptr);
    resetJournal(journalOf(*module));
    editor() = {};
    editor().initialWidth = 784;
    editor().initialHeight = 320;
  }

  static tm::EditorJournal& editor() { return editorJournalOf(*module); }
  static tm::EditorAnswer command(tm::EditorCommand c) { return editorCommand(*module, c); }
  static tm::EditorAnswer startTimer(double ms) {
    return command({.op = tm::opStartTimer, .intervalNs = int64_t(std::llround(ms * 1e6))});
  }
  static tm::EditorAnswer requestResize(int32_t w, int32_t h) {
    return command({.op = tm::opRequestResize, .width = w, .height = h});
  }

  static rh::Instance create(const char* name = "Editor") { return BundleTest::create(name); }
  static int32_t refs(sb::FUnknown* obj) {
    obj->addRef();
    return int32_t(obj->release());
  }

};

// ---------------------------------------------------------------------------------------------
// Creation and identity

TEST_F(ViewTest, CreateViewGivesNoViewWithoutAnEditor) {
  rh::Instance inst = create();
  EXPECT_FALSE(inst.CreateView("parameters"));
  EXPECT_FALSE(inst.CreateView("Editor"));
  EXPECT_FALSE(inst.CreateView(nullptr));
  EXPECT_EQ(editor().created, 0) << "no editor is made for another view name";

  rh::Instance echo = create("Echo");
  EXPECT_FALSE(echo.CreateView("editor")) << "a processor without the editor capability";

  struct Case {
    const char* name;
    int32_t noEditor, width, height;
  } cases[] = {
      {"no editor view", 1, 784, 320},
      {"zero width", 0, 0, 320},
      {"negative height", 0, 784, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editor().created = editor().destroyed = 0;
    editor().noEditor = c.noEditor;
    editor().initialWidth = c.width;
    editor().initialHeight = c.height;
    const int32_t before = refs(inst.controller.Get());
    EXPECT_FALSE(inst.CreateView("editor"));
    EXPECT_EQ(editor().destroyed, editor().created) << "a refused editor is freed at once";
    EXPECT_EQ(refs(inst.controller.Get()), before);
  }
}

TEST_F(ViewTest, ViewHoldsTheControllerAndAnswersItsInterfaces) {
  for (int scalable : {0, 1}) {
    SCOPED_TRACE(scalable ? "scalable editor" : "fixed editor");
    editor().scalable = scalable;
    rh::Instance inst = create();
    const int32_t before = refs(inst.controller.Get());
    auto view = inst.CreateView();
    ASSERT_TRUE(view);
    EXPECT_EQ(refs(inst.controller.Get()), before + 1);

    sb::ViewRect r{-1, -1, -1, -1};
    EXPECT_EQ(view->getSize(&r), sb::kResultOk);
    EXPECT_EQ(edges(r), edges({0, 0, 784, 320}));

    auto unknown = view.Query<sb::FUnknown>();
    EXPECT_EQ(static_cast<void*>(unknown.Get()), static_cast<void*>(view.Get()));
    auto same = view.Query<sb::IPlugView>();
    EXPECT_EQ(same.Get(), view.Get());
    auto scale = view.Query<sb::IPlugViewContentScaleSupport>();
    EXPECT_EQ(bool(scale), scalable == 1);
    if (scale) {
      // The facet shares the view's identity and count.
      EXPECT_EQ(scale.Query<sb::IPlugView>().Get(), view.Get());
      const int32_t n = refs(view.Get());
      EXPECT_EQ(scale->addRef(), uint32_t(n + 1));
      EXPECT_EQ(view->release(), uint32_t(n));
    }

    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(view->queryInterface(nullptr, &out), sb::kInvalidArgument);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(view->queryInterface(sb::IPlugView::iid.toTUID(), nullptr), sb::kInvalidArgument);
    EXPECT_EQ(view->queryInterface(sb::IPlugFrame::iid.toTUID(), &out), sb::kNoInterface);
  }
}

TEST(ProductViewTest, HostControlsEditionNeverHasAView) {
  auto product = loadBundle(NUVREL_BUNDLE);
  ASSERT_NE(product, nullptr);
  for (const char* name : {"Tarnwick", "Tarnwick (Host Controls)", "Feldspan"}) {
    SCOPED_TRACE(name);
    auto inst = product->CreateInstance(name);
    ASSERT_TRUE(inst.has_value()) << inst.error().Text();
    EXPECT_FALSE(inst->CreateView("parameters"));
  }
  auto hostControls = product->CreateInstance("Tarnwick (Host Controls)");
  ASSERT_TRUE(hostControls.has_value());
  EXPECT_FALSE(hostControls->CreateView("editor"));
}

// ---------------------------------------------------------------------------------------------
// Attachment

TEST_F(ViewTest, AttachAndRemoveFollowTheStateRules) {
  rh::Instance inst = create();
  auto view = inst.CreateView();
  ASSERT_TRUE(view);

  EXPECT_EQ(view->isPlatformTypeSupported(x11), sb::kResultOk);
  EXPECT_EQ(view->isPlatformTypeSupported("HWND"), sb::kResultFalse);
  EXPECT_EQ(view->isPlatformTypeSupported(nullptr), sb::kResultFalse);

  EXPECT_EQ(view->removed(), sb::kResultFalse) << "removed before attached";
  EXPECT_EQ(view->attached(nullptr, x11), sb::kInvalidArgument);
  EXPECT_EQ(view->attached(parentWindow, nullptr), sb::kInvalidArgument);
  EXPECT_EQ(view->attached(parentWindow, "HWND"), sb::kResultFalse);
  EXPECT_EQ(editor().attaches, 0);

  EXPECT_EQ(view->attached(parentWindow, x11), sb::kResultOk);
  EXPECT_EQ(editor().attaches, 1);
  EXPECT_EQ(editor().lastParent, uint64_t(reinterpret_cast<uintptr_t>(parentWindow)));
  EXPECT_EQ(view->attached(parentWindow, x11), sb::kResultFalse) << "attached twice";
  EXPECT_EQ(editor().attaches, 1);

  EXPECT_EQ(view->removed(), sb::kResultOk);
  EXPECT_EQ(editor().removes, 1);
  EXPECT_EQ(view->removed(), sb::kResultFalse);
  EXPECT_EQ(editor().removes, 1);

  EXPECT_EQ(view->attached(parentWindow, x11), sb::kResultOk) << "attach again after removal";
  EXPECT_EQ(editor().attaches, 2);
}

TEST_F(ViewTest, FailedAttachStopsItsTimersAndStaysDetached) {
  editor().failAttach = 1;
  editor().attachTimerNs = 16'000'000;
  auto frame = rh::Make<rh::PlugFrame>();
  rh::Instance inst = create();
  auto view = inst.CreateView();
  ASSERT_TRUE(view);
  ASSERT_EQ(view->setFrame(frame.Get()), sb::kResultOk);

  EXPECT_EQ(view->attached(parentWindow, x11), sb::kResultFalse);
  EXPECT_EQ(editor().attachTimerResult, tm::codeOK) << "timers may start while attaching";
  EXPECT_EQ(frame->Registrations(), 1);
  EXPECT_EQ(frame->Unregistrations(), 1);
  EXPECT_TRUE(frame->Timers().empty());
  EXPECT_EQ(view->removed(), sb::kResultFalse);

  editor().failAttach = 0;
  EXPECT_EQ(view->attached(parentWindow, x11), sb::kResultOk);
  EXPECT_EQ(frame->Timers().size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Input

TEST_F(ViewTest, InputReachesAnAttachedInputEditorOnly) {
  struct Case {
    const char* name;
    int32_t input;
    bool attach;
    int32_t handled;
    sb::tresult keyAndWheel, focus;
    int32_t calls;
  } cases[] = {
      {"no input capability", 0, true, 1, sb::kResultFalse, sb::kResultFalse, 0},
      {"detached", 1, false, 1, sb::kResultFalse, sb::kResultFalse, 0},
      {"handled", 1, true, 1, sb::kResultOk, sb::kResultOk, 1},
      {"not handled", 1, true, 0, sb::kResultFalse, sb::kResultOk, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    editor().input = c.input;
    editor().keyHandled = editor().wheelHandled = c.handled;
    rh::Instance inst = create();
    auto view = inst.CreateView();
    ASSERT_TRUE(view);
    if (c.attach) {
      ASSERT_EQ(view->attached(parentWindow, x11), sb::kResultOk);
    }

    EXPECT_EQ(view->onKeyDown(u'a', keyReturn, shiftKey), c.keyAndWheel);
    EXPECT_EQ(editor().keyCalls, c.calls);
    if (c.calls) {
      // In the editor's terms: a named key types no character of its own.
      EXPECT_EQ(editor().lastCharacter, 0u);
      EXPECT_EQ(editor().lastCode, int32_t(plugin::EditorKeyCode::Enter));
      EXPECT_EQ(editor().lastModifiers, plugin::EditorShift);
      EXPECT_EQ(editor().lastKeyDown, 1);
    }
    EXPECT_EQ(view->onKeyUp(u'b', 0, 0), c.keyAndWheel);
    if (c.calls) {
      EXPECT_EQ(editor().lastKeyDown, 0);
    }
    EXPECT_EQ(view->onWheel(-1.5f), c.keyAndWheel);
    EXPECT_EQ(editor().wheelCalls, c.calls);
    if (c.calls) {
      EXPECT_EQ(editor().lastWheel, -1.5f);
    }
    EXPECT_EQ(view->onFocus(true), c.focus);
    EXPECT_EQ(editor().focusCalls, c.calls);
    if (c.calls) {
      EXPECT_EQ(editor().lastFocus, 1);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Sizes and scale

TEST_F(ViewTest, OnSizeChecksTheRectAndStoresWhatTheEditorAccepts) {
  rh::Instance inst = create();
  auto view = inst.CreateView();
  ASSERT_TRUE(view);
  EXPECT_EQ(view->getSize(nullptr), sb::kInvalidArgument);
  EXPECT_EQ(view->onSize(nullptr), sb::kInvalidArgument);

  sb::ViewRect invalid[] = {
      {10, 10, 10, 300},              // width 0
      {0, 50, 100, 10},               // negative height
      {int32Min, 0, int32Max, 100},   // width beyond 32 bits
      {0, int32Min, 100, int32Max},   // height beyond 32 bits
  };
  for (sb::ViewRect r : invalid) {
    EXPECT_EQ(view->onSize(&r), sb::kInvalidArgument) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
  EXPECT_EQ(editor().resizes, 0);

  sb::ViewRect r{0, 0, 784, 320};
  EXPECT_EQ(view->onSize(&r), sb::kResultOk);
  EXPECT_EQ(editor().resizes, 1);
  EXPECT_EQ(editor().lastWidth, 784);
  EXPECT_EQ(editor().lastHeight, 320);

  sb::ViewRect moved{5, 6, 105, 206};
  EXPECT_EQ(view->onSize(&moved), sb::kResultOk);
  EXPECT_EQ(editor().lastWidth, 100);
  sb::ViewRect got{};
  view->getSize(&got);
  EXPECT_EQ(edges(got), edges(moved)) << "all four edges are stored";

  editor().failResize = 1;
  sb::ViewRect refused{0, 0, 300, 300};
  EXPECT_EQ(view->onSize(&refused), sb::kResultFalse);
  view->getSize(&got);
  EXPECT_EQ(edges(got), edges(moved)) << "a refused size keeps the stored rect";
}

TEST_F(ViewTest, SizeConstraintAsksAResizableEditor) {
  {
    rh::Instance inst = create();
    auto view = inst.CreateView();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->canResize(), sb::kResultFalse);
    sb::ViewRect r{0, 0, 100, 100};
    EXPECT_EQ(view->checkSizeConstraint(&r), sb::kResultFalse);
    EXPECT_EQ(view->checkSizeConstraint(nullptr), sb::kInvalidArgument);
  }

  editor().resizable = 1;
  rh::Instance inst = create();
  auto view = inst.CreateView();
  ASSERT_TRUE(view);
  EXPECT_EQ(view->canResize(), sb::kResultOk);
  struct Case {
    const char* name;
    sb::ViewRect in;
    int32_t cw, ch;
    sb::tresult want;
    sb::ViewRect out;
  } cases[] = {
      {"placed at the rect's origin", {10, 20, 500, 500}, 400, 200, sb::kResultOk, {10, 20, 410, 220}},
      {"an empty rect is asked too", {3, 4, 3, 4}, 1, 1, sb::kResultOk, {3, 4, 4, 5}},
      {"no width", {10, 20, 500, 500}, 0, 200, sb::kResultFalse, {10, 20, 500, 500}},
      {"right edge beyond 32 bits", {int32Max - 10, 0, int32Max, 10}, 20, 10, sb::kResultFalse,
       {int32Max - 10, 0, int32Max, 10}},
      {"width beyond 32 bits", {int32Min, 0, int32Max, 10}, 1, 1, sb::kInvalidArgument, {int32Min, 0, int32Max, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editor().constrainWidth = c.cw;
    editor().constrainHeight = c.ch;
    sb::ViewRect r = c.in;
    const int32_t asked = editor().constrains;
    EXPECT_EQ(view->checkSizeConstraint(&r), c.want);
    EXPECT_EQ(edges(r), edges(c.out));
    if (c.want == sb::kInvalidArgument) {
      EXPECT_EQ(editor().constrains, asked);
    } else {
      EXPECT_EQ(editor().constrains, asked + 1);
      EXPECT_EQ(editor().constrainedWidth, int64_t(c.in.right) - c.in.left);
      EXPECT_EQ(editor().constrainedHeight, int64_t(c.in.bottom) - c.in.top);
    }
  }
}

TEST_F(ViewTest, ContentScaleReachesAScalableEditorInAnyState) {
  editor().scalable = 1;
  rh::Instance inst = create();
  auto view = inst.CreateView();
  ASSERT_TRUE(view);
  auto scale = view.Query<sb::IPlugViewContentScaleSupport>();
  ASSERT_TRUE(scale);
  for (float bad : {0.0f, -1.0f, std::nanf(""), std::numeric_limits<float>::infinity()}) {
    EXPECT_EQ(scale->setContentScaleFactor(bad), sb::kInvalidArgument) << bad;
  }
  EXPECT_EQ(editor().scaleCalls, 0);
  EXPECT_EQ(scale->setContentScaleFactor(1.5f), sb::kResultOk) << "detached";
  EXPECT_EQ(editor().lastScale, 1.5f);
  ASSERT_EQ(view->attached(parentWindow, x11), sb::kResultOk);
  EXPECT_EQ(scale->setContentScaleFactor(2.0f), sb::kResultOk) << "attached";
  editor().failScale = 1;
  EXPECT_EQ(scale->setContentScaleFactor(1.25f), sb::kResultFalse);
  EXPECT_EQ(editor().scaleCalls, 3);
}

// A view over a non-scalable editor offers no scale facet; a host that calls the facet's table
// on it anyway (a facet is the table followed by its view) is refused.
TEST_F(ViewTest, ScaleOnANonScalableEditorIsRefused) {
  editor().scalable = 1;
  rh::Instance scalableInst = create();
  auto scalableView = scalableInst.CreateView();
  ASSERT_TRUE(scalableView);
  auto scale = scalableView.Query<sb::IPlugViewContentScaleSupport>();
  ASSERT_TRUE(scale);

  editor().scalable = 0;
  rh::Instance inst = create();
  auto view = inst.CreateView();
  ASSERT_TRUE(view);
  EXPECT_FALSE(view.Query<sb::IPlugViewContentScaleSupport>());
  struct facetLayout {
    void* table;
    void* view;
  } facet{*reinterpret_cast<void**>(scale.Get()), view.Get()};
  auto* fixed = reinterpret_cast<sb::IPlugViewContentScaleSupport*>(&facet);
  EXPECT_EQ(fixed->setContentScaleFactor(1.5f), sb::kResultFalse);
  EXPECT_EQ(fixed->setContentScaleFactor(0), sb::kInvalidArgument);
  EXPECT_EQ(editor().scaleCalls, 0);
}

// ---------------------------------------------------------------------------------------------
// Timers

TEST_F(ViewTest, TimersRunOnTheFramesRunLoop) {
  auto frame = rh::Make<rh::PlugFrame>();
  rh::Instance inst = create();
  auto view = inst.CreateView();
  ASSERT_TRUE(view);
  view->setFrame(frame.Get());

  EXPECT_EQ(startTimer(16).code, tm::codeNotImplemented) << "not attached";
  ASSERT_EQ(view->attached(parentWindow, x11), sb::kResultOk);
  EXPECT_EQ(startTimer(0).code, tm::codeInvalidArgument);
  EXPECT_EQ(startTimer(-1).code, tm::codeInvalidArgument);
  EXPECT_EQ(frame->Registrations(), 0);

  struct Case {
    double ms;
    sl::TimerInterval registered;
  } cases[] = {{16, 16}, {16.2, 17}, {1.5, 2}, {0.000001, 1}};
  for (const Case& c : cases) {
    const tm::EditorAnswer a = startTimer(c.ms);
    ASSERT_EQ(a.code, tm::codeOK) << c.ms;
    ASSERT_EQ(frame->Timers().size(), size_t(a.timer + 1));
    EXPECT_EQ(frame->Timers().back().milliseconds, c.registered) << c.ms;
  }

  EXPECT_EQ(frame->Tick(), 4);
  EXPECT_EQ(frame->Tick(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(editor().ticks[i], 2) << i;

  // The returned stop function unregisters once, however often it is called.
  EXPECT_EQ(command({.op = tm::opStopTimer, .timer = 1}).code, tm::codeOK);
  EXPECT_EQ(command({.op = tm::opStopTimer, .timer = 1}).code, tm::codeOK);
  EXPECT_EQ(frame->Unregistrations(), 1);
  EXPECT_EQ(frame->Tick(), 3);
  EXPECT_EQ(editor().ticks[1], 2);

  // Removal stops every timer; a stop function called afterwards does nothing.
  EXPECT_EQ(view->removed(), sb::kResultOk);
  EXPECT_EQ(frame->Unregistrations(), 4);
  EXPECT_TRUE(frame->Timers().empty());
  EXPECT_EQ(command({.op = tm::opStopTimer, .timer = 0}).code, tm::codeOK);
  EXPECT_EQ(frame->Unregistrations(), 4);
  EXPECT_EQ(startTimer(16).code, tm::codeNotImplemented) << "detached again";
}

TEST_F(ViewTest, TimerNeedsAFrameWithARunLoopThatAccepts) {
  struct Case {
    const char* name;
    bool frame;
    rh::PlugFrame::Options options;
  } cases[] = {
      {"no frame", false, {}},
      {"frame without a run loop", true, {.runLoop = false}},
      {"run loop refuses the timer", true, {.registerTimerResult = sb::kResultFalse}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto frame = rh::Make<rh::PlugFrame>(c.options);
    rh::Instance inst = create();
    auto view = inst.CreateView();
    ASSERT_TRUE(view);
    if (c.frame) view->setFrame(frame.Get());
    ASSERT_EQ(view->attached(parentWindow, x11), sb::kResultOk);
    const tm::EditorAnswer a = startTimer(16);
    EXPECT_EQ(a.code, tm::codeNotImplemented);
    EXPECT_STREQ(a.error, "not implemented");
    EXPECT_TRUE(frame->Timers().empty());
    view.Reset();
    EXPECT_EQ(frame->RefCount(), 1) << "the run loop reference was given back";
  }
}

// ---------------------------------------------------------------------------------------------
// Frame and resize requests

TEST_F(ViewTest, SetFrameHoldsOneFrameAtATime) {
  auto first = rh::Make<rh::PlugFrame>();
  auto second = rh::Make<rh::PlugFrame>();
  rh::Instance inst = create();
  auto view = inst.CreateView();
  ASSERT_TRUE(view);
  EXPECT_EQ(view->setFrame(first.Get()), sb::kResultOk);
  EXPECT_EQ(view->setFrame(first.Get()), sb::kResultOk);
  EXPECT_EQ(first->RefCount(), 2);
  EXPECT_EQ(view->setFrame(second.Get()), sb::kResultOk);
  EXPECT_EQ(first->RefCount(), 1);
  EXPECT_EQ(second->RefCount(), 2);
  EXPECT_EQ(view->setFrame(nullptr), sb::kResultOk);
  EXPECT_EQ(second->RefCount(), 1);
}

TEST_F(ViewTest, RequestResizeAsksTheFrame) {
  rh::Instance inst = create();
  auto view = inst.CreateView();
  ASSERT_TRUE(view);

  tm::EditorAnswer a = requestResize(400, 200);
  EXPECT_EQ(a.code, tm::codeOther);
  EXPECT_STREQ(a.error, "host resizeView returned 1") << "no frame";

  auto frame = rh::Make<rh::PlugFrame>();
  view->setFrame(frame.Get());
  sb::ViewRect at{10, 20, 794, 340};
  ASSERT_EQ(view->onSize(&at), sb::kResultOk);
  EXPECT_EQ(requestResize(400, 200).code, tm::codeOK);
  ASSERT_EQ(frame->Resizes().size(), 1u);
  EXPECT_EQ(edges(frame->Resizes()[0]), edges({10, 20, 410, 220}));
  sb::ViewRect got{};
  view->getSize(&got);
  EXPECT_EQ(edges(got), edges(at)) << "the host reports the new size through onSize";

  for (auto [w, h] : {std::pair{0, 10}, std::pair{10, -1}, std::pair{int32Max, 10}}) {
    EXPECT_EQ(requestResize(w, h).code, tm::codeInvalidArgument) << w << "x" << h;
  }
  EXPECT_EQ(frame->Resizes().size(), 1u);

  frame->options.resizeResult = sb::kInvalidArgument;
  a = requestResize(300, 300);
  EXPECT_STREQ(a.error, "host resizeView returned 2");

  frame->options = {.callOnSize = true};
  EXPECT_EQ(requestResize(300, 100).code, tm::codeOK);
  view->getSize(&got);
  EXPECT_EQ(edges(got), edges({10, 20, 310, 120}));
  EXPECT_EQ(editor().lastWidth, 300);
  EXPECT_EQ(refs(view.Get()), 1) << "the request's view reference was dropped";
}

// ---------------------------------------------------------------------------------------------
// Parameters and the host

TEST_F(ViewTest, EditorEditsReachTheInstanceAndTheHost) {
  auto handler = rh::Make<rh::ComponentHandler>();
  rh::Instance inst = create();
  ASSERT_EQ(inst.controller->setComponentHandler(handler.Get()), sb::kResultOk);
  auto view = inst.CreateView();
  ASSERT_TRUE(view);
  using K = rh::HandlerCall::Kind;

  tm::EditorAnswer a = command({.op = tm::opNormalized, .id = 0});
  EXPECT_TRUE(a.found);
  EXPECT_EQ(a.value, 0.5);
  a = command({.op = tm::opNormalized, .id = 99});
  EXPECT_FALSE(a.found);
  EXPECT_EQ(a.value, 0);

  for (int32_t op : {tm::opBeginEdit, tm::opPerformEdit, tm::opEndEdit}) {
    EXPECT_EQ(command({.op = op, .id = 99, .value = 0.5}).code, tm::codeInvalidArgument) << op;
  }
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(command({.op = tm::opPerformEdit, .id = 0, .value = bad}).code, tm::codeInvalidArgument);
  }
  EXPECT_TRUE(handler->Calls().empty());
  EXPECT_EQ(editor().controllerChanges, 0);

  EXPECT_EQ(command({.op = tm::opBeginEdit, .id = 0}).code, tm::codeOK);
  EXPECT_EQ(command({.op = tm::opPerformEdit, .id = 0, .value = 2.0}).code, tm::codeOK);
  EXPECT_EQ(command({.op = tm::opEndEdit, .id = 0}).code, tm::codeOK);
  EXPECT_EQ(inst.controller->getParamNormalized(0), 1.0);
  ASSERT_EQ(editor().controllerChanges, 1);
  EXPECT_EQ(editor().controllerIDs[0], 0u);
  EXPECT_EQ(editor().controllerValues[0], 1.0);
  auto calls = handler->Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].kind, K::BeginEdit);
  EXPECT_EQ(calls[1].kind, K::PerformEdit);
  EXPECT_EQ(calls[1].id, 0u);
  EXPECT_EQ(calls[1].value, 1.0);
  EXPECT_EQ(calls[2].kind, K::EndEdit);

  handler->ClearCalls();
  EXPECT_EQ(command({.op = tm::opPerformEdit, .id = 1, .value = -3}).code, tm::codeOK);
  EXPECT_EQ(inst.controller->getParamNormalized(1), 0.0);
  ASSERT_EQ(handler->Calls().size(), 1u);
  EXPECT_EQ(handler->Calls()[0].value, 0.0);

  // The program parameter selects a program instead of storing a value.
  handler->ClearCalls();
  EXPECT_EQ(command({.op = tm::opPerformEdit, .id = 100, .value = 0.5}).code, tm::codeOK);
  EXPECT_EQ(editor().programsApplied, 1);
  EXPECT_EQ(editor().lastProgram, 1);
  ASSERT_EQ(handler->Count(K::PerformEdit), 1u);
  EXPECT_EQ(handler->Calls().back().id, 100u);
}

TEST_F(ViewTest, MarkDirtyNeedsAHandlerThatCanMark) {
  struct Case {
    const char* name;
    bool handler;
    bool handler2;
    int32_t code;
  } cases[] = {
      {"no handler", false, false, tm::codeNotImplemented},
      {"handler without IComponentHandler2", true, false, tm::codeNotImplemented},
      {"handler with IComponentHandler2", true, true, tm::codeOK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto handler = rh::Make<rh::ComponentHandler>(rh::ComponentHandler::Options{.handler2 = c.handler2});
    rh::Instance inst = create();
    if (c.handler) inst.controller->setComponentHandler(handler.Get());
    auto view = inst.CreateView();
    ASSERT_TRUE(view);
    EXPECT_EQ(command({.op = tm::opMarkDirty}).code, c.code);
    EXPECT_EQ(handler->Count(rh::HandlerCall::Kind::SetDirty), c.code == tm::codeOK ? 1u : 0u);
  }
}

// ---------------------------------------------------------------------------------------------
// Faults

bool logged(const std::string& text, const char* label) {
  return text.find(std::string("nuvrel: panic in ") + label + ": editor exploded\n") != std::string::npos;
}

TEST_F(ViewTest, EditorFaultsAreStoppedAtTheView) {
  rh::Instance inst = create();
  const int32_t controllerRefs = refs(inst.controller.Get());
  editor().faultIn = tm::faultCreate;
  {
    stderrCapture err;
    EXPECT_FALSE(inst.CreateView());
    EXPECT_TRUE(logged(err.Text(), "EditControllerCreateView"));
  }
  EXPECT_EQ(refs(inst.controller.Get()), controllerRefs);

  editor().faultIn = 0;
  auto frame = rh::Make<rh::PlugFrame>();
  auto view = inst.CreateView();
  ASSERT_TRUE(view);
  view->setFrame(frame.Get());
  editor().attachTimerNs = 16'000'000;

  editor().faultIn = tm::faultAttach;
  {
    stderrCapture err;
    EXPECT_EQ(view->attached(parentWindow, x11), sb::kResultFalse);
    EXPECT_TRUE(logged(err.Text(), "PlugViewAttach"));
  }
  EXPECT_TRUE(frame->Timers().empty()) << "an aborted attach stops the timers it started";
  EXPECT_EQ(view->removed(), sb::kResultFalse) << "still detached";

  editor().faultIn = tm::faultTick;
  ASSERT_EQ(view->attached(parentWindow, x11), sb::kResultOk);
  {
    stderrCapture err;
    EXPECT_EQ(frame->Tick(), 1);
    EXPECT_TRUE(logged(err.Text(), "PlugViewTimerTick"));
  }
  EXPECT_EQ(editor().ticksFinished, 0);

  editor().faultIn = tm::faultRemove;
  {
    stderrCapture err;
    EXPECT_EQ(view->removed(), sb::kResultFalse);
    EXPECT_TRUE(logged(err.Text(), "PlugViewRemove"));
  }
  EXPECT_TRUE(frame->Timers().empty());
  EXPECT_EQ(view->attached(parentWindow, x11), sb::kResultOk) << "a faulted removal still detaches";

  {
    stderrCapture err;
    view.Reset();
    EXPECT_TRUE(logged(err.Text(), "PlugViewDestroy"));
  }
  EXPECT_EQ(editor().destroyed, editor().created);
  EXPECT_EQ(frame->RefCount(), 1);
  EXPECT_EQ(refs(inst.controller.Get()), controllerRefs);
}

// ---------------------------------------------------------------------------------------------
// Release

TEST_F(ViewTest, ReleasingAnAttachedViewRemovesTheEditorAndLetsGo) {
  auto frame = rh::Make<rh::PlugFrame>();
  rh::Instance inst = create();
  const int32_t controllerRefs = refs(inst.controller.Get());
  auto view = inst.CreateView();
  ASSERT_TRUE(view);
  view->setFrame(frame.Get());
  ASSERT_EQ(view->attached(parentWindow, x11), sb::kResultOk);
  ASSERT_EQ(startTimer(16).code, tm::codeOK);
  ASSERT_EQ(frame->Timers().size(), 1u);

  view.Reset();
  EXPECT_EQ(editor().removes, 1);
  EXPECT_EQ(editor().destroyed, 1);
  EXPECT_EQ(frame->Unregistrations(), 1);
  EXPECT_EQ(frame->RefCount(), 1) << "the view and its timer let the frame go";
  EXPECT_EQ(refs(inst.controller.Get()), controllerRefs);
  EXPECT_EQ(command({.op = tm::opMarkDirty}).code, tm::codeNoEditor);
}

TEST_F(ViewTest, ViewKeepsItsInstanceAlive) {
  auto view = [] {
    rh::Instance inst = create();
    return inst.CreateView();
  }();
  ASSERT_TRUE(view);
  EXPECT_EQ(command({.op = tm::opPerformEdit, .id = 0, .value = 0.25}).code, tm::codeOK);
  const tm::EditorAnswer a = command({.op = tm::opNormalized, .id = 0});
  EXPECT_TRUE(a.found);
  EXPECT_EQ(a.value, 0.25);
  view.Reset();
  EXPECT_EQ(editor().destroyed, 1);
}

// The view's last reference dropped from inside its own editor's callbacks: the timer object,
// the bridge and the editor stay alive until the call that led there returns. Meant to run
// under AddressSanitizer.
struct releaseOnHook {
  int32_t hook;
  rh::Ref<sb::IPlugView>* view;
  int fired = 0;
};

void releaseView(int32_t hook, void* context) {
  auto* r = static_cast<releaseOnHook*>(context);
  if (hook != r->hook || !*r->view) return;
  r->fired++;
  r->view->Reset();
}

TEST_F(ViewTest, TickThatReleasesTheViewFinishesSafely) {
  auto frame = rh::Make<rh::PlugFrame>();
  rh::Instance inst = create();
  auto view = inst.CreateView();
  ASSERT_TRUE(view);
  view->setFrame(frame.Get());
  ASSERT_EQ(view->attached(parentWindow, x11), sb::kResultOk);
  ASSERT_EQ(startTimer(16).code, tm::codeOK);
  ASSERT_EQ(startTimer(32).code, tm::codeOK);

  releaseOnHook r{tm::hookTick, &view};
  editor().hook = releaseView;
  editor().hookContext = &r;
  EXPECT_EQ(frame->Tick(), 1) << "the second timer was stopped by the first tick";
  EXPECT_EQ(r.fired, 1);
  EXPECT_EQ(editor().ticksFinished, 1) << "the editor outlived its own tick";
  EXPECT_EQ(editor().removes, 1);
  EXPECT_EQ(editor().destroyed, 1);
  EXPECT_TRUE(frame->Timers().empty());
  EXPECT_EQ(frame->Tick(), 0);
  EXPECT_EQ(frame->RefCount(), 1);
  editor().hook = nullptr;
}

// When the view holds the instance's last reference and is released inside one of its editor's
// calls, the instance goes only after the editor, which may use its processor to the end.
TEST_F(ViewTest, InstanceOutlivesAnEditorReleasedInsideItsCall) {
  struct Case {
    const char* name;
    int32_t hook;
  } cases[] = {{"in a tick", tm::hookTick}, {"in a resize", tm::hookResize}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    auto frame = rh::Make<rh::PlugFrame>(rh::PlugFrame::Options{.callOnSize = true});
    auto view = [] {
      rh::Instance inst = create();
      return inst.CreateView();
    }();
    ASSERT_TRUE(view);
    view->setFrame(frame.Get());
    ASSERT_EQ(view->attached(parentWindow, x11), sb::kResultOk);
    ASSERT_EQ(startTimer(16).code, tm::codeOK);

    releaseOnHook r{c.hook, &view};
    editor().hook = releaseView;
    editor().hookContext = &r;
    sb::IPlugView* raw = view.Get();
    if (c.hook == tm::hookTick) {
      EXPECT_EQ(frame->Tick(), 1);
    } else {
      sb::ViewRect at{0, 0, 400, 200};
      EXPECT_EQ(raw->onSize(&at), sb::kResultOk);
    }
    editor().hook = nullptr;
    EXPECT_EQ(r.fired, 1);
    EXPECT_EQ(editor().destroyed, 1);
    EXPECT_EQ(editor().editorsOutlivingProcessor, 0);
    EXPECT_EQ(frame->RefCount(), 1);
  }
}

// The editor's Attach may ask the host for something (a size) that leads the host to drop the
// view; the timers it started must not outlive the view and tick into a freed editor.
TEST_F(ViewTest, AttachThatReleasesTheViewRemovesTheEditor) {
  auto frame = rh::Make<rh::PlugFrame>();
  rh::Instance inst = create();
  const int32_t controllerRefs = refs(inst.controller.Get());
  auto view = inst.CreateView();
  ASSERT_TRUE(view);
  view->setFrame(frame.Get());
  editor().attachTimerNs = 16'000'000;

  releaseOnHook r{tm::hookAttach, &view};
  editor().hook = releaseView;
  editor().hookContext = &r;
  sb::IPlugView* raw = view.Get();
  EXPECT_EQ(raw->attached(parentWindow, x11), sb::kResultOk);
  editor().hook = nullptr;
  EXPECT_EQ(r.fired, 1);
  EXPECT_EQ(editor().attachTimerResult, tm::codeOK);
  EXPECT_EQ(editor().removes, 1) << "the editor is removed once its Attach has finished";
  EXPECT_EQ(editor().destroyed, 1);
  EXPECT_TRUE(frame->Timers().empty());
  EXPECT_EQ(frame->Unregistrations(), 1);
  EXPECT_EQ(frame->Tick(), 0);
  EXPECT_EQ(editor().ticks[0], 0);
  EXPECT_EQ(frame->RefCount(), 1);
  EXPECT_EQ(refs(inst.controller.Get()), controllerRefs);
}

TEST_F(ViewTest, ResizeThatReleasesTheViewFinishesSafely) {
  auto frame = rh::Make<rh::PlugFrame>(rh::PlugFrame::Options{.callOnSize = true});
  rh::Instance inst = create();
  const int32_t controllerRefs = refs(inst.controller.Get());
  auto view = inst.CreateView();
  ASSERT_TRUE(view);
  view->setFrame(frame.Get());
  ASSERT_EQ(view->attached(parentWindow, x11), sb::kResultOk);

  releaseOnHook r{tm::hookResize, &view};
  editor().hook = releaseView;
  editor().hookContext = &r;
  const tm::EditorAnswer a = requestResize(400, 200);
  EXPECT_EQ(a.code, tm::codeOK);
  EXPECT_EQ(r.fired, 1);
  EXPECT_EQ(editor().removes, 1);
  EXPECT_EQ(editor().destroyed, 1);
  EXPECT_EQ(frame->RefCount(), 1);
  EXPECT_EQ(refs(inst.controller.Get()), controllerRefs);
  editor().hook = nullptr;
}

}  // namespace
}  // namespace nuvrel::hosttest
