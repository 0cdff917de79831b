#include <cmath>
#include <functional>

#include "ui/panelkit/fakes_test.h"

namespace nuvrel::panelkit {
namespace {

base bindTo(param::ParameterPtr p) {
  base b;
  b.param = std::move(p);
  b.steps = b.param->StepCount;
  return b;
}

TEST(Snap, RoundsToStepsAndClamps) {
  struct Case {
    intptr_t steps;
    double in, want;
  } cases[] = {
      {14, 0.53, 0.5},  {14, 0.54, 8.0 / 14}, {4, 0.375, 0.5}, {4, 0.625, 0.75},
      {0, -0.2, 0},     {0, 1.3, 1},          {0, 0.1234, 0.1234},
  };
  for (const auto& c : cases) {
    base b;
    b.steps = c.steps;
    EXPECT_DOUBLE_EQ(b.snap(c.in), c.want) << c.steps << " " << c.in;
  }
}

TEST(Snap, MovedStepsOnePercentOrOneStep) {
  base continuous;
  EXPECT_DOUBLE_EQ(continuous.moved(0.5, 1), 0.51);
  EXPECT_DOUBLE_EQ(continuous.moved(0.995, 1), 1);
  base stepped;
  stepped.steps = 14;
  EXPECT_DOUBLE_EQ(stepped.moved(0.5, 1), 8.0 / 14);
  EXPECT_DOUBLE_EQ(stepped.moved(0.5, -1), 6.0 / 14);
}

TEST(Split, NumberAndUnit) {
  struct Case {
    const char *in, *number, *unit;
  } cases[] = {
      {" 1.25 kHz ", "1.25", "kHz"}, {"35.5%", "35.5", "%"}, {"OFF", "", "OFF"}, {"1,5k", "1,5", "k"},
      {"+.5", "+.5", ""},            {"3.", "3.", ""},       {"2e3 Hz", "2e3", "Hz"}, {"", "", ""},
      {"-7e", "-7", "e"},
      // White space beyond ASCII (no-break, ideographic, en quad) counts as white space.
      {"\u00a0440\u00a0Hz\u00a0", "440", "Hz"}, {"\u30002 kHz\u2000", "2", "kHz"},
      {"\u00e9", "", "\u00e9"},
  };
  for (const auto& c : cases) {
    splitText s = split(c.in);
    EXPECT_EQ(s.number, c.number) << c.in;
    EXPECT_EQ(s.unit, c.unit) << c.in;
  }
}

TEST(Shown, AppendsTheUnitOnce) {
  base b = bindTo(linearParam(0, "Gain", 0, 10, "dB"));
  EXPECT_EQ(b.shown(0.5), "5.00 dB");
  b.common.Format = [](double v) { return v < 0 ? std::string("OFF") : text::Sprintf("%.1f%%", v * 100); };
  EXPECT_EQ(b.shown(-1), "OFF");
  EXPECT_EQ(b.editable(-1), "OFF");
  EXPECT_EQ(b.editable(0.355), "35.5");
}

// The text offered for editing reads back as the value shown, whatever unit the readout uses.
TEST(Editable, ReadsBackAsTheValueShown) {
  auto hz = linearParam(0, "Frequency", 20, 20000, "Hz");
  auto kilo = [](double plain) {
    return plain >= 1000 ? text::Sprintf("%.2f kHz", plain / 1000) : text::Sprintf("%.0f Hz", plain);
  };
  auto bare = [](double plain) { return text::Sprintf("%.1fk", plain / 1000); };
  struct Case {
    param::ParameterPtr p;
    std::function<std::string(double)> format;  // of the plain value; none: the parameter's own
    double plain;
    const char* offered;
  } cases[] = {
      {hz, kilo, 1000, "1.00k"}, {hz, kilo, 1003, "1.00k"}, {hz, kilo, 12345, "12.35k"}, {hz, kilo, 440, "440"},
      {hz, bare, 2500, "2.5k"},  {hz, nullptr, 1000, "1000.00"},
  };
  for (const auto& c : cases) {
    base b = bindTo(c.p);
    if (c.format) b.common.Format = [p = c.p, f = c.format](double v) { return f(p->Denormalize(v)); };
    const double v = c.p->Normalize(c.plain);
    const std::string offered = b.editable(v);
    EXPECT_EQ(offered, c.offered) << b.shown(v);
    auto back = b.parse(offered, v);
    ASSERT_TRUE(back.has_value()) << offered;
    EXPECT_EQ(b.shown(*back), b.shown(v)) << offered;
  }
}

TEST(Parse, TypedTextWithUnits) {
  auto hz = linearParam(0, "Frequency", 20, 20000, "Hz");
  auto ms = linearParam(1, "Time", 0, 2000, "ms");
  auto unitless = linearParam(2, "Mix", 0, 1);
  struct Case {
    param::ParameterPtr p;
    const char* text;
    bool ok;
    double plain;
  } cases[] = {
      {hz, "1,5k", true, 1500},   {hz, "2 kHz", true, 2000}, {hz, "440 hz", true, 440}, {hz, "12 dB", false, 0},
      {hz, "440", true, 440},     {hz, "2.5K", true, 2500},  {ms, "0.5 s", true, 500},  {ms, "250 ms", true, 250},
      {unitless, "inf", false, 0}, {unitless, "NaN", false, 0}, {unitless, "+.5", true, 0.5},
      {unitless, "1e999", false, 0}, {unitless, "", false, 0}, {unitless, "abc", false, 0},
  };
  for (const auto& c : cases) {
    base b = bindTo(c.p);
    auto got = b.parse(c.text, 0);
    ASSERT_EQ(got.has_value(), c.ok) << c.text;
    if (c.ok) {
      EXPECT_NEAR(*got, c.p->Normalize(c.plain), 1e-12) << c.text;
    }
  }
}

TEST(Parse, ShownUnitAndHook) {
  base b = bindTo(linearParam(0, "Drive", 0, 1));
  b.common.Format = [](double v) { return text::Sprintf("%.0f%%", v * 100); };
  // The unit the readout shows is accepted, with the number read as a plain value.
  ASSERT_TRUE(b.parse("0.5 %", 0.25).has_value());
  EXPECT_DOUBLE_EQ(*b.parse("0.5 %", 0.25), 0.5);
  EXPECT_FALSE(b.parse("0.5 dB", 0.25).has_value());
  b.common.Parse = [](const std::string& s) -> std::optional<double> {
    if (s == "half") return 0.5;
    return std::nullopt;
  };
  EXPECT_DOUBLE_EQ(*b.parse("half", 0), 0.5);
  EXPECT_FALSE(b.parse("0.5", 0).has_value());
}

TEST(Dial, FieldAndHit) {
  auto d = dialAt(0, 306, 189, 40, 282);
  auto w = buildDial(d, bindTo(linearParam(0, "F", 0, 1)));
  ASSERT_TRUE(w.has_value());
  auto f = *(*w)->field();
  EXPECT_EQ(f, (rect{258, 272, 96, 20}));
  struct Case {
    double x, y;
    part want;
  } cases[] = {
      {306, 233, partBody}, {306, 234, partNone}, {306, 189, partBody}, {258, 282, partValue},
      {354, 282, partNone}, {300, 272, partValue}, {300, 292, partNone},
  };
  for (const auto& c : cases) EXPECT_EQ((*w)->hit(c.x, c.y), c.want) << c.x << "," << c.y;

  for (auto [r, width] : {std::pair{72.0, 160.0}, {10.0, 56.0}, {0.0, 64.0}}) {
    auto w2 = buildDial(dialAt(0, 0, 0, r), bindTo(linearParam(0, "F", 0, 1)));
    ASSERT_TRUE(w2.has_value());
    EXPECT_EQ((*w2)->field()->w, width) << r;
  }
  auto built = buildDial(dialAt(0, 0, 50, 0), bindTo(linearParam(0, "F", 0, 1)));
  ASSERT_TRUE(built.has_value());
  auto* def = static_cast<dial*>(built->get());
  EXPECT_EQ(def->r, dialRadius);
  EXPECT_EQ(def->valueY, 50 + dialRadius + 14);
}

TEST(New, BuildErrors) {
  mapSource src;
  src.params[0] = linearParam(0, "Frequency", 0, 10);
  auto params = std::make_shared<fakeParams>();

  Layout missing;
  missing.Title = "Tarn \"x\"";
  missing.Controls.push_back(dialAt(0, 0, 0, 0));
  missing.Controls.push_back(dialAt(7, 0, 0, 0));
  auto r = New(params, src, missing);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().Text(), "panelkit: \"Tarn \\\"x\\\"\" has no parameter 7");

  struct Case {
    double step;
    bool ok;
    const char* err;
  } steps[] = {
      {0.5, true, ""},
      {3, false, "panelkit: the step 3 does not divide the range of \"Frequency\""},
      {20, false, "panelkit: the step 20 does not divide the range of \"Frequency\""},
      {0.25, true, ""},
      // A step so fine that the count overflows must not reach the integer conversion.
      {1e-320, false, "panelkit: the step 1e-320 does not divide the range of \"Frequency\""},
  };
  for (const auto& c : steps) {
    Layout l;
    Dial d = dialAt(0, 0, 0, 0);
    d.Step = c.step;
    l.Controls.push_back(d);
    auto p = New(params, src, l);
    ASSERT_EQ(p.has_value(), c.ok) << c.step;
    if (!c.ok) {
      EXPECT_EQ(p.error().Text(), c.err);
    } else {
      EXPECT_EQ((*p)->state().widgets[0]->data().steps, intptr_t(std::lround(10 / c.step)));
    }
  }

  Layout half;
  Dial d = dialAt(0, 0, 0, 0);
  d.Place = [](double v) { return v; };
  half.Controls.push_back(d);
  auto p = New(params, src, half);
  ASSERT_FALSE(p.has_value());
  EXPECT_EQ(p.error().Text(), "panelkit: the dial of \"Frequency\" needs both Place and At");
}

class Model : public ::testing::Test {
 protected:
  rig r;
  void SetUp() override {
    r.source.params[0] = linearParam(0, "Frequency", 20, 20000, "Hz");
    r.source.params[1] = linearParam(1, "Order", 2, 16, "", 14, 2);
    r.params->values = {{0, 0.25}, {1, 0}};
    Layout l;
    l.Title = "T";
    l.Controls.push_back(dialAt(0, 100, 100, 40, 180));
    l.Controls.push_back(dialAt(1, 300, 100, 40, 180));
    r.build(std::move(l));
  }
  widget* w(size_t i) { return r.s().widgets[i].get(); }
};

TEST_F(Model, SetSendsOneGestureOrNothing) {
  r.s().set(w(0), 0.25);
  EXPECT_TRUE(r.params->take().empty());
  r.s().set(w(0), 0.5);
  EXPECT_EQ(r.params->take(), (std::vector<std::string>{"begin 0", "perform 0 0.5", "end 0"}));
  r.s().set(w(1), 0.53);  // snapped to 7/14
  EXPECT_EQ(r.params->take(), (std::vector<std::string>{"begin 1", "perform 1 0.5", "end 1"}));
  r.params->refuseBegin = true;
  r.s().set(w(0), 0.9);
  EXPECT_TRUE(r.params->take().empty());
  EXPECT_FALSE(r.s().drag.Active());
}

TEST_F(Model, LocalAndEditHooksKeepTheHostOut) {
  auto local = linearParam(9, "Local", 0, 1);
  base& b0 = w(0)->data();
  b0.common.Local = local;
  r.s().set(w(0), 0.75);
  EXPECT_DOUBLE_EQ(local->GetNormalized(), 0.75);
  EXPECT_DOUBLE_EQ(r.s().value(w(0)), 0.75);
  b0.common.Local = nullptr;
  double edited = -1;
  b0.common.Edit = [&](double v) { edited = v; };
  r.s().set(w(0), 0.5);
  EXPECT_EQ(edited, 0.5);
  EXPECT_TRUE(r.params->take().empty());
}

TEST_F(Model, ValueHookAndEnabled) {
  base& b0 = w(0)->data();
  b0.common.Value = [](double v) { return v == 0.25 ? -1 : v; };
  EXPECT_EQ(r.s().value(w(0)), -1);
  // The untouched value differs from any real one, so its reset is sent even at the default.
  r.s().set(w(0), 0);
  EXPECT_EQ(r.params->take(), (std::vector<std::string>{"begin 0", "perform 0 0", "end 0"}));

  EXPECT_EQ(r.s().at(100, 100).first, w(0));
  b0.common.Enabled = [] { return false; };
  EXPECT_EQ(r.s().at(100, 100), (std::pair<widget*, part>{nullptr, partNone}));
  b0.common.Enabled = nullptr;
  r.source.params[0]->Flags |= param::IsReadOnly;
  EXPECT_FALSE(b0.enabled());
}

TEST_F(Model, HoldUndoneWhenCaptureOrBeginRefused) {
  r.window.refuseCapture = true;
  EXPECT_FALSE(r.s().hold(w(0)));
  EXPECT_EQ(r.params->take(), (std::vector<std::string>{"begin 0", "end 0"}));
  EXPECT_EQ(r.s().held, nullptr);
  r.window.refuseCapture = false;
  r.params->refuseBegin = true;
  EXPECT_FALSE(r.s().hold(w(0)));
  EXPECT_EQ(r.s().held, nullptr);
  EXPECT_EQ(r.window.captures, 1);
}

TEST_F(Model, DetachEndsEverythingAndReattaches) {
  int attached = 0, detached = 0;
  r.s().layout.OnAttach = [&] { attached++; };
  r.s().layout.OnDetach = [&] { detached++; };
  ASSERT_TRUE(r.s().hold(w(0)));
  r.s().focus = w(1);
  r.s().open(w(1));
  r.panel->Detach();
  EXPECT_EQ(detached, 1);
  EXPECT_EQ(r.params->take(), (std::vector<std::string>{"begin 0", "end 0"}));
  EXPECT_EQ(r.s().focus, nullptr);
  EXPECT_FALSE(r.s().entry.has_value());
  EXPECT_EQ(r.s().window, nullptr);
  EXPECT_FALSE(r.send(pointer(native::EventPointerDown, 100, 100)));
  intptr_t gen = r.s().attachment;
  r.panel->Attach(&r.window);
  EXPECT_EQ(attached, 1);
  EXPECT_EQ(r.s().attachment, gen + 1);
  EXPECT_TRUE(r.send(pointer(native::EventPointerDown, 100, 100)));
}

TEST_F(Model, ResetIsTheSnappedDefault) {
  EXPECT_DOUBLE_EQ(w(1)->data().reset(), 0);
  EXPECT_DOUBLE_EQ(w(0)->data().reset(), r.source.params[0]->DefaultValue);
}

}  // namespace
}  // namespace nuvrel::panelkit
