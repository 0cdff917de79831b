// The editor's pictures compared with images kept in testdata/: a change to the rasterizer, the
// fonts, the skin or the layout that moves a pixel shows up here. scripts/goldens writes the
// images afresh after a change that is meant.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "plugins/tarnwick/editor/editor.h"
#include "plugins/tarnwick/editor/offscreen.h"
#include "plugins/tarnwick/engine/effect_test.h"
#include "plugins/tarnwick/engine/processor.h"
#include "tests/golden/golden.h"
#include "ui/pngfile/pngfile.h"

namespace tarnwick {
namespace {

namespace golden = nuvrel::golden;
namespace plugin = nuvrel::plugin;
namespace raster = nuvrel::raster;

// Per channel, so that the last bit of a library's rounding may move but no edge can.
constexpr int tolerance = 2;

const golden::Files files{TARNWICK_GOLDEN_DIR, TARNWICK_GOLDEN_OUT};


raster::Image paint(int edition, const editorPose& pose) {
  fresh f(edition);
  auto img = paintEditor(*f.p, pose);
  EXPECT_TRUE(img.has_value()) << img.error().Text();
  return img ? *img : raster::Image{};
}

struct shot {
  const char* name;
  int edition;
  editorPose pose;
  // A pose that changes one knob keeps only that knob's part, the area its skin redraws, as
  // its golden; the rest of the frame must be the defaults picture.
  std::optional<size_t> knob;
};

const shot shots[] = {
    {"tarnwick-defaults", archiveEditor, {.scale = 1}, {}},
    {"tarnwick-defaults-1.5x", archiveEditor, {.scale = 1.5}, {}},
    {"feldspan-untouched", feldspanZIP, {.scale = 1}, {}},
    {"tarnwick-focus-frequency", archiveEditor, {.scale = 1, .focus = frequencyID}, 1},
    {"tarnwick-typing-low", archiveEditor, {.scale = 1, .typing = lowDriveID, .typed = "42"}, 0},
};

TEST(Golden, EditorStates) {
  for (const shot& s : shots) {
    const raster::Image frame = paint(s.edition, s.pose);
    if (!s.knob) {
      EXPECT_TRUE(golden::MatchesGolden(frame, files, s.name, tolerance)) << s.name;
      continue;
    }
    const knob& k = knobs[*s.knob];
    const int x0 = int(k.x - 83), y0 = int(k.y - k.r - 6), x1 = int(k.x + 83), y1 = 300;
    EXPECT_TRUE(golden::MatchesGolden(golden::Crop(frame, x0, y0, x1, y1), files, s.name, tolerance)) << s.name;
    if (golden::Updating()) continue;
    auto defaults = nuvrel::pngfile::Read(files.goldenDir + "/tarnwick-defaults.png");
    ASSERT_TRUE(defaults.has_value()) << defaults.error().Text();
    const raster::Image outside = golden::Paste(frame, golden::Crop(*defaults, x0, y0, x1, y1), x0, y0);
    EXPECT_TRUE(golden::MatchesGolden(outside, files, "tarnwick-defaults", tolerance, std::string(s.name) + "-outside"))
        << s.name;
  }
}

// The check is only worth having if it sees the smallest change a user can make: one arrow-key
// step of any knob (1 % of a continuous range, one order) must move pixels on the knob itself,
// not only in its readout.
TEST(Golden, OneStepOfAnyKnobIsSeenOnTheKnob) {
  if (golden::Updating()) GTEST_SKIP() << "the goldens are being written";
  auto base = nuvrel::pngfile::Read(files.goldenDir + "/tarnwick-defaults.png");
  ASSERT_TRUE(base.has_value()) << base.error().Text();
  for (const knob& k : knobs) {
    fresh f(archiveEditor);
    auto& control = *f.p->controls[k.id];
    const double step = k.id == orderID ? 1.0 / (maxOrder - minOrder) : 0.01;
    hostSets(*f.p, k.id, control.GetNormalized() + step);
    auto moved = paintEditor(*f.p, {});
    ASSERT_TRUE(moved.has_value());
    const golden::Difference d = golden::Compare(*moved, *base, tolerance);
    EXPECT_FALSE(d.Matches()) << k.label;
    // The differing area reaches into the knob's square, where only the pointer changes.
    EXPECT_TRUE(d.x0 < k.x + k.r && d.x1 > k.x - k.r && d.y0 < k.y + k.r && d.y1 > k.y - k.r)
        << k.label << ": differs only within x " << d.x0 << ".." << d.x1 << ", y " << d.y0 << ".." << d.y1;
  }
}

}  // namespace
}  // namespace tarnwick
