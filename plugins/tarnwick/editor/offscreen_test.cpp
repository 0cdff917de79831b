#include "plugins/tarnwick/editor/offscreen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "plugins/tarnwick/editor/editor.h"
#include "plugins/tarnwick/engine/effect_test.h"
#include "plugins/tarnwick/engine/processor.h"
#include "tests/golden/golden.h"

namespace tarnwick {
namespace {

namespace golden = nuvrel::golden;
namespace plugin = nuvrel::plugin;


TEST(PaintEditor, FrameSizeFollowsTheScaleAsTheViewsWindowDoes) {
  struct row {
    double scale;
    int w, h;
  };
  for (const row& r : {row{1, 784, 320}, row{1.5, 1176, 480}, row{0.5, 392, 160}, row{1.3, 1019, 416}}) {
    fresh f(archiveEditor);
    auto img = paintEditor(*f.p, {.scale = r.scale});
    ASSERT_TRUE(img.has_value()) << r.scale;
    EXPECT_EQ(img->Width, r.w) << r.scale;
    EXPECT_EQ(img->Height, r.h) << r.scale;
    // The plate covers the whole frame: nothing of it is left transparent.
    EXPECT_EQ(img->At(r.w / 2, r.h / 2)[3], 255);
  }
}

TEST(PaintEditor, Refusals) {
  struct row {
    int edition;
    editorPose pose;
    const char* text;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const row& r : {row{retainedHostControls, {}, "tarnwick: this edition has no editor; hosts show its parameters themselves"},
                       row{archiveEditor, {.scale = 0.4}, "tarnwick: editor scale 0.4 is outside 0.5..8"},
                       row{feldspanZIP, {.scale = nan}, "tarnwick: editor scale NaN is outside 0.5..8"},
                       row{archiveEditor, {.focus = 4}, "tarnwick: the editor has no knob 4"},
                       row{archiveEditor, {.typing = 9}, "tarnwick: the editor has no knob 9"}}) {
    fresh f(r.edition);
    auto img = paintEditor(*f.p, r.pose);
    ASSERT_FALSE(img.has_value()) << r.text;
    EXPECT_EQ(img.error().Text(), r.text);
  }
}

// Focus and typing change the picture of their own knob only, and typing sends nothing.
TEST(PaintEditor, PosesShowOnTheirKnob) {
  fresh plain(archiveEditor);
  auto base = paintEditor(*plain.p, {});
  ASSERT_TRUE(base.has_value());
  struct row {
    size_t knob;
    editorPose pose;
  };
  for (const row& r : {row{1, {.focus = frequencyID}}, row{2, {.focus = orderID}}, row{0, {.typing = lowDriveID}},
                       row{3, {.typing = highDriveID, .typed = "75"}}}) {
    fresh f(archiveEditor);
    const double before = f.p->controls[knobs[r.knob].id]->GetNormalized();
    auto img = paintEditor(*f.p, r.pose);
    ASSERT_TRUE(img.has_value());
    EXPECT_EQ(f.p->controls[knobs[r.knob].id]->GetNormalized(), before);
    const golden::Difference d = golden::Compare(*img, *base, 0);
    const knob& k = knobs[r.knob];
    ASSERT_FALSE(d.Matches()) << k.label;
    EXPECT_GE(d.x0, k.x - 83) << k.label;
    EXPECT_LE(d.x1, k.x + 83) << k.label;
    EXPECT_GE(d.y0, k.y - k.r - 6) << k.label;
    EXPECT_LE(d.y1, 300) << k.label;
  }
  // What was typed is what the entry shows: two texts, two pictures.
  fresh a(archiveEditor), b(archiveEditor);
  auto typed1 = paintEditor(*a.p, {.typing = highDriveID, .typed = "75"});
  auto typed2 = paintEditor(*b.p, {.typing = highDriveID, .typed = "76"});
  ASSERT_TRUE(typed1 && typed2);
  EXPECT_FALSE(golden::Compare(*typed1, *typed2, 0).Matches());
}

}  // namespace
}  // namespace tarnwick
