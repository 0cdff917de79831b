#include "ui/editorkit/editorkit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

namespace nuvrel::editorkit {
namespace {

struct fakeContent : Content {
  EditorSize logical{784, 320};
  EditorSize LogicalSize() override { return logical; }
  void Paint(Frame&) override {}
  bool Event(Kit&, const native::Event&) override { return false; }
};

struct fixture {
  plugin::EditorContext ctx;
  std::shared_ptr<fakeContent> content = std::make_shared<fakeContent>();
  std::unique_ptr<plugin::EditorView> view;

  explicit fixture(Options opts = {}) { view = New(ctx, content, std::move(opts)); }
  errors::Error scale(float f) { return dynamic_cast<plugin::ScalableEditor&>(*view).SetScaleFactor(f); }
};

Options scalable() {
  Options o;
  o.Scalable = true;
  return o;
}

TEST(Sizes, ScaledSizeRoundsHalfAwayFromZero) {
  struct {
    EditorSize logical;
    double factor;
    EditorSize want;
  } cases[] = {
      {{784, 320}, 1.5, {1176, 480}},  {{784, 320}, 1.25, {980, 400}}, {{3, 5}, 0.5, {2, 3}},
      {{-3, -5}, 0.5, {-2, -3}},       {{784, 320}, 1, {784, 320}},    {{1, 1}, 1e12, {2147483647, 2147483647}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scaledSize(c.logical, c.factor), c.want) << c.logical.Width << "x" << c.logical.Height << " " << c.factor;
  }
}

TEST(Sizes, ToLogical) {
  struct {
    double pixel;
    int32_t logical, window;
    double want;
  } cases[] = {
      {392, 392, 784, 196}, {160, 160, 320, 80}, {300, 784, 1176, 200}, {10, 100, 0, 10}, {-6, 100, 50, -12},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(toLogical(c.pixel, c.logical, c.window), c.want) << c.pixel;
}

TEST(View, NewChoosesResizabilityByConstrain) {
  fixture fixed;
  EXPECT_EQ(dynamic_cast<plugin::ResizableEditor*>(fixed.view.get()), nullptr);
  EXPECT_NE(dynamic_cast<plugin::EditorInput*>(fixed.view.get()), nullptr);
  EXPECT_NE(dynamic_cast<plugin::ScalableEditor*>(fixed.view.get()), nullptr);

  Options o;
  o.Constrain = [](EditorSize s) { return EditorSize{s.Width / 2, s.Height - 100}; };
  fixture resizable(o);
  auto* r = dynamic_cast<plugin::ResizableEditor*>(resizable.view.get());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->ConstrainSize({400, 300}), (EditorSize{200, 200}));
  EXPECT_EQ(r->ConstrainSize({1, 50}), (EditorSize{1, 1}));
  EXPECT_EQ(r->ConstrainSize({-8, 100}), (EditorSize{1, 1}));
}

TEST(View, InitialSizeIsTheLogicalSize) {
  fixture f;
  EXPECT_EQ(f.view->InitialSize(), (EditorSize{784, 320}));
}

TEST(View, ScaleRangeWithDefaults) {
  struct {
    float factor;
    const char* want;  // empty: accepted
  } cases[] = {
      {0.5f, ""},
      {8.0f, ""},
      {1.0f, ""},
      {0.49f, "editorkit: scale out of range"},
      {8.01f, "editorkit: scale out of range"},
      {0.0f, "editorkit: scale out of range"},
      {-1.0f, "editorkit: scale out of range"},
      {std::numeric_limits<float>::quiet_NaN(), "editorkit: scale out of range"},
      {std::numeric_limits<float>::infinity(), "editorkit: scale out of range"},
  };
  for (const auto& c : cases) {
    fixture f(scalable());
    errors::Error err = f.scale(c.factor);
    EXPECT_EQ(err ? err.Text() : "", c.want) << c.factor;
  }
}

TEST(View, ScaleRangeFromOptions) {
  Options o = scalable();
  o.MinScale = 1;
  o.MaxScale = 2;
  fixture f(o);
  EXPECT_TRUE(f.scale(0.75f));
  EXPECT_TRUE(f.scale(2.5f));
  EXPECT_FALSE(f.scale(2.0f));
  EXPECT_EQ(f.view->InitialSize(), (EditorSize{1568, 640}));
}

TEST(View, NotScalableAcceptsOnlyOne) {
  fixture f;
  EXPECT_FALSE(f.scale(1.0f));
  errors::Error err = f.scale(1.25f);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Text(), "editorkit: content scaling not supported");
  EXPECT_EQ(f.view->InitialSize(), (EditorSize{784, 320}));
}

TEST(View, ScaleSetsTheTarget) {
  struct {
    float factor;
    EditorSize want;
  } cases[] = {{1.5f, {1176, 480}}, {1.25f, {980, 400}}, {0.5f, {392, 160}}};
  for (const auto& c : cases) {
    fixture f(scalable());
    ASSERT_FALSE(f.scale(c.factor));
    EXPECT_EQ(f.view->InitialSize(), c.want) << c.factor;
  }
}

TEST(View, FixedSizeAcceptsOnlyTheTarget) {
  fixture f(scalable());
  EXPECT_FALSE(f.view->Resize({784, 320}));
  errors::Error err = f.view->Resize({785, 320});
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Text(), "editorkit: the editor has a fixed size");

  ASSERT_FALSE(f.scale(1.5f));
  EXPECT_TRUE(f.view->Resize({784, 320}));
  EXPECT_FALSE(f.view->Resize({1176, 480}));
}

TEST(View, ResizeRejectsEmptySides) {
  Options o;
  o.Constrain = [](EditorSize s) { return s; };
  fixture f(o);
  for (EditorSize s : {EditorSize{0, 10}, EditorSize{10, 0}, EditorSize{-1, 10}}) {
    errors::Error err = f.view->Resize(s);
    ASSERT_TRUE(err);
    EXPECT_EQ(err.Text(), "editorkit: invalid size");
  }
  EXPECT_FALSE(f.view->Resize({100, 50}));
  EXPECT_EQ(f.view->InitialSize(), (EditorSize{100, 50}));  // a resizable view takes the host's size
}

TEST(View, DetachedCalls) {
  fixture f;
  f.view->Remove();
  f.view->Remove();
  auto& in = dynamic_cast<plugin::EditorInput&>(*f.view);
  in.OnFocus(false);
  EXPECT_FALSE(in.OnWheel(1));
  EXPECT_FALSE(in.OnKey({}, true));
}

TEST(View, InvalidAttachment) {
  fixture f;
  errors::Error err = f.view->Attach(0);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Text(), "editorkit: invalid attachment");
}

// Records every call; parameters exist when they have a value.
struct fakeParams : Params {
  std::map<uint32_t, double> values;
  std::vector<std::string> calls;
  errors::Error beginErr;

  std::pair<double, bool> Normalized(uint32_t id) override {
    auto it = values.find(id);
    if (it == values.end()) return {0, false};
    return {it->second, true};
  }
  errors::Error BeginEdit(uint32_t id) override {
    calls.push_back("begin " + std::to_string(id));
    return beginErr;
  }
  errors::Error PerformEdit(uint32_t id, double v) override {
    calls.push_back("perform " + std::to_string(id) + " " + std::to_string(v));
    return errors::New("refused");  // ignored by the gesture
  }
  errors::Error EndEdit(uint32_t id) override {
    calls.push_back("end " + std::to_string(id));
    return errors::New("refused");
  }
};

struct dragFixture {
  std::shared_ptr<fakeParams> params = std::make_shared<fakeParams>();
  ParamDrag drag;
  dragFixture() {
    params->values = {{1, 0.25}, {2, 0.5}};
    drag.Params = params;
  }
};

TEST(ParamDrag, BeginSetEnd) {
  dragFixture f;
  ASSERT_FALSE(f.drag.Begin(1, 0, 0));
  EXPECT_TRUE(f.drag.Active());
  EXPECT_EQ(f.drag.ID(), 1u);
  f.drag.Set(0.75);
  f.drag.Set(1.7);
  f.drag.Set(-2);
  f.drag.Set(std::nan(""));
  f.drag.End();
  f.drag.End();
  EXPECT_FALSE(f.drag.Active());
  f.drag.Set(0.5);  // inactive
  EXPECT_EQ(f.params->calls, (std::vector<std::string>{"begin 1", "perform 1 0.750000", "perform 1 1.000000",
                                                       "perform 1 0.000000", "end 1"}));
}

TEST(ParamDrag, BeginEndsTheOpenGesture) {
  dragFixture f;
  ASSERT_FALSE(f.drag.Begin(1, 0, 0));
  ASSERT_FALSE(f.drag.Begin(2, 0, 0));
  EXPECT_EQ(f.drag.ID(), 2u);
  errors::Error err = f.drag.Begin(9, 0, 0);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Text(), "editorkit: unknown parameter");
  EXPECT_FALSE(f.drag.Active());
  EXPECT_EQ(f.params->calls, (std::vector<std::string>{"begin 1", "end 1", "begin 2", "end 2"}));
}

TEST(ParamDrag, RefusedBeginLeavesNoGesture) {
  dragFixture f;
  f.params->beginErr = errors::New("host: busy");
  errors::Error err = f.drag.Begin(1, 0, 0);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Text(), "host: busy");
  EXPECT_FALSE(f.drag.Active());
  f.drag.Set(0.5);
  f.drag.End();
  EXPECT_EQ(f.params->calls, (std::vector<std::string>{"begin 1"}));
}

TEST(ParamDrag, WithoutParamsNothingExists) {
  ParamDrag drag;
  errors::Error err = drag.Begin(1, 0, 0);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Text(), "editorkit: unknown parameter");
  drag.End();
  EXPECT_FALSE(drag.Active());
}

TEST(HostParams, AContextWithoutParametersHasNone) {
  const plugin::EditorContext bare;
  HostParams p{bare};
  EXPECT_FALSE(p.Normalized(0).second);
  ParamDrag drag;
  drag.Params = std::make_shared<HostParams>(bare);
  EXPECT_TRUE(drag.Begin(0, 0, 0));
}

// What a wrapper binds reaches the parameters: values read, and edits with NaN refused before
// they reach the host.
TEST(HostParams, ReachTheContextsParameters) {
  plugin::EditorContext ctx;
  std::vector<std::string> calls;
  ctx.normalized = [](uint32_t id) { return std::pair<double, bool>{id * 0.25, id < 4}; };
  ctx.beginEdit = [&](uint32_t id) { calls.push_back("begin " + std::to_string(id)); return errors::Error{}; };
  ctx.performEdit = [&](uint32_t id, double v) {
    calls.push_back("perform " + std::to_string(id) + " " + std::to_string(v));
    return errors::Error{};
  };
  ctx.endEdit = [&](uint32_t id) { calls.push_back("end " + std::to_string(id)); return errors::Error{}; };
  HostParams p{ctx};
  EXPECT_EQ(p.Normalized(2), (std::pair<double, bool>{0.5, true}));
  EXPECT_FALSE(p.Normalized(5).second);
  EXPECT_FALSE(p.BeginEdit(1));
  EXPECT_FALSE(p.PerformEdit(1, 0.75));
  EXPECT_TRUE(errors::Is(p.PerformEdit(1, std::nan("")), errors::ErrInvalidArgument));
  EXPECT_FALSE(p.EndEdit(1));
  EXPECT_EQ(calls, (std::vector<std::string>{"begin 1", "perform 1 0.750000", "end 1"}));
}

}  // namespace
}  // namespace nuvrel::editorkit
