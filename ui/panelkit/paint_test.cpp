#include <cmath>

#include "ui/panelkit/fakes_test.h"

namespace nuvrel::panelkit {
namespace {

class recordingSkin : public Skin {
 public:
  bool animates = false;
  int paints = 0;
  double scale = 0;
  std::vector<State> states;
  void Paint(raster::Image&, double s, const std::vector<State>& st) override {
    paints++;
    scale = s;
    states = st;
  }
  bool Tick() override { return animates; }
};

class Paint : public ::testing::Test {
 protected:
  rig r;
  std::shared_ptr<recordingSkin> skin = std::make_shared<recordingSkin>();
  raster::Image img = raster::NewImage(784, 320);
  void SetUp() override {
    r.source.params[0] = linearParam(0, "Frequency", 20, 20000, "Hz");
    r.source.params[1] = linearParam(1, "Order", 2, 16, "", 14, 2);
    r.params->values = {{0, 0.25}, {1, 0.5}};
    Layout l;
    l.Skin = skin;
    l.Controls.push_back(dialAt(0, 306, 189, 40, 282));
    Dial order = dialAt(1, 475, 189, 40, 282);
    order.Format = [](double v) { return text::Sprintf("%.0f", 2 + 14 * v); };
    l.Controls.push_back(order);
    r.build(std::move(l));
  }
  // Invalidations caused by one tick.
  int tick() {
    int before = r.window.invalidated;
    r.panel->Tick();
    return r.window.invalidated - before;
  }
};

TEST_F(Paint, TickInvalidatesOnlyOnChange) {
  EXPECT_EQ(tick(), 1);  // nothing painted since attaching
  r.panel->Paint(img, 1);
  for (int i = 0; i < 3; i++) EXPECT_EQ(tick(), 0);

  r.params->values[0] = 0.5;  // host automation
  EXPECT_EQ(tick(), 1);
  r.panel->Paint(img, 1);
  ASSERT_EQ(skin->states.size(), 2u);
  EXPECT_EQ(skin->states[0].ID, 0u);
  EXPECT_EQ(skin->states[0].Value, 0.5);
  EXPECT_EQ(skin->states[0].Text, "10010.00 Hz");
  EXPECT_EQ(skin->states[1].Text, "9");
  EXPECT_EQ(tick(), 0);

  r.s().focus = r.s().widgets[1].get();
  EXPECT_EQ(tick(), 1);
  r.panel->Paint(img, 1);
  EXPECT_TRUE(skin->states[1].Focused);
  EXPECT_EQ(tick(), 0);

  r.s().open(r.s().widgets[1].get());
  EXPECT_EQ(tick(), 1);
  r.panel->Paint(img, 1);
  EXPECT_TRUE(skin->states[1].Typing);
  EXPECT_FALSE(skin->states[0].Typing);
  EXPECT_EQ(tick(), 0);
  r.s().entry->caret = 0;  // entry activity
  EXPECT_EQ(tick(), 1);
  r.panel->Paint(img, 1);

  r.source.params[0]->Flags |= param::IsReadOnly;
  EXPECT_EQ(tick(), 1);
  r.panel->Paint(img, 1);
  EXPECT_TRUE(skin->states[0].Disabled);

  skin->animates = true;
  EXPECT_EQ(tick(), 1);
  r.panel->Detach();
  EXPECT_EQ(tick(), 0);
}

TEST_F(Paint, SkinGetsTheScaleAndStates) {
  r.panel->Paint(img, 2);
  EXPECT_EQ(skin->paints, 1);
  EXPECT_EQ(skin->scale, 2);
  EXPECT_EQ(skin->states[0].Text, "5015.00 Hz");
  EXPECT_FALSE(skin->states[0].Pressed);
}

const uint8_t* px(const raster::Image& img, int x, int y) { return img.At(x, y); }

bool is(const uint8_t* p, raster::Color c) { return p[0] == c.R && p[1] == c.G && p[2] == c.B && p[3] == c.A; }

TEST_F(Paint, EntryBoxAtScale2) {
  raster::Image big = raster::NewImage(1568, 640);
  r.s().open(r.s().widgets[0].get());
  r.panel->Paint(big, 2);
  // The field 258..354 x 272..292 covers 516..708 x 544..584 pixels with a 2-pixel border.
  struct Case {
    int x, y;
    raster::Color want;
    bool untouched;
  } cases[] = {
      {515, 564, {}, true},          {516, 564, colorAccent, false}, {517, 564, colorAccent, false},
      {518, 564, colorBody, false},  {600, 544, colorAccent, false}, {600, 545, colorAccent, false},
      {600, 546, colorBody, false},  {707, 564, colorAccent, false}, {708, 564, {}, true},
      {600, 583, colorAccent, false}, {600, 584, {}, true},
  };
  for (const auto& c : cases) {
    const uint8_t* p = px(big, c.x, c.y);
    if (c.untouched) {
      EXPECT_EQ(p[3], 0) << c.x << "," << c.y;
    } else {
      EXPECT_TRUE(is(p, c.want)) << c.x << "," << c.y << ": " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
    }
  }
}

TEST_F(Paint, EntrySelectionBandAndCaret) {
  widget* w = r.s().widgets[0].get();
  r.s().open(w);
  entry& e = *r.s().entry;
  e.text = U"1234";
  e.anchor = 1;
  e.caret = 3;
  r.panel->Paint(img, 1);
  rect f = *w->field();
  double cy = f.y + f.h / 2;
  int row = int(cy - 7);  // inside the band, above the digits
  raster::Color band{136, 104, 56, 255};
  EXPECT_EQ(mix(colorBody, colorAccent, 0.45), band);
  int x1 = int(std::ceil(e.offset(1, f))), x3 = int(std::floor(e.offset(3, f)));
  for (int x = x1; x < x3; x++) EXPECT_TRUE(is(px(img, x, row), band)) << x;
  EXPECT_TRUE(is(px(img, int(e.offset(1, f)) - 1, row), colorBody));
  EXPECT_TRUE(is(px(img, int(std::ceil(e.offset(3, f))) + 2, row), colorBody));

  // Without a selection the caret is one unit of text colour over the body, 16 high.
  e.anchor = e.caret = 2;
  r.panel->Paint(img, 1);
  double o = e.offset(2, f);
  int c = int(std::floor(o));
  double ink = 0;
  for (int x = c - 1; x <= c + 2; x++) ink += double(px(img, x, row)[0] - colorBody.R) / (colorText.R - colorBody.R);
  EXPECT_NEAR(ink, 1, 0.05);
  EXPECT_TRUE(is(px(img, c, int(cy - 9)), colorBody));
  EXPECT_TRUE(is(px(img, c - 1, int(cy + 8)), colorBody));
  EXPECT_NE(px(img, c, int(cy + 7))[0], colorBody.R);
}

TEST(Canvas, PenStart) {
  struct Case {
    align a;
    double x, scale;
    int64_t width64, want;
  } cases[] = {
      {alignCenter, 10.3, 1, 21 * 64, 0},  // round(659.2) - 672 = -13
      {alignLeft, 10.3, 1, 0, 640},        {alignLeft, 10.6, 1, 0, 704},
      {alignRight, 100, 1, 50 * 64 + 16, 3200}, {alignLeft, 10.3, 2, 0, 1344},
      {alignCenter, 0, 1, 64 * 3, -64},
  };
  for (const auto& c : cases) EXPECT_EQ(penStart(c.a, c.x, c.scale, c.width64), c.want) << c.x;
}

TEST(Canvas, FillIsOpaqueAndScaled) {
  raster::Image img = raster::NewImage(20, 20);
  canvas cv;
  cv.target(img, 2);
  cv.fill(raster::Color{10, 20, 30, 7}, rect{1, 1, 3, 3});
  EXPECT_TRUE(is(img.At(2, 2), raster::Color{10, 20, 30, 255}));
  EXPECT_TRUE(is(img.At(7, 7), raster::Color{10, 20, 30, 255}));
  EXPECT_EQ(img.At(8, 8)[3], 0);
  EXPECT_EQ(img.At(1, 1)[3], 0);
}

TEST(Canvas, TextWidthMatchesTheBoldFace) {
  double w = textWidth(true, "1234", 12);
  EXPECT_GT(w, 20);
  EXPECT_LT(w, 32);
  EXPECT_EQ(textWidth(true, "", 12), 0);
  EXPECT_EQ(textWidth(true, "1234", 12), w);
  EXPECT_NE(textWidth(false, "rrr", 12), textWidth(true, "rrr", 12));
}

TEST(Canvas, TextDrawsGlyphs) {
  raster::Image img = raster::NewImage(60, 30);
  canvas cv;
  cv.target(img, 1);
  cv.text(true, alignLeft, colorText, "88", 2, 20, 12);
  int inked = 0;
  for (int y = 0; y < 30; y++)
    for (int x = 0; x < 60; x++) inked += img.At(x, y)[3] != 0;
  EXPECT_GT(inked, 20);
  for (int x = 0; x < 60; x++) EXPECT_EQ(img.At(x, 25)[3], 0);  // nothing below the baseline
}

}  // namespace
}  // namespace nuvrel::panelkit
