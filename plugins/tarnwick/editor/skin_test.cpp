#include "plugins/tarnwick/editor/skin.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "plugins/tarnwick/editor/art.h"
#include "plugins/tarnwick/editor/editor.h"
#include "plugins/tarnwick/engine/processor.h"

namespace tarnwick {
namespace {

namespace panelkit = nuvrel::panelkit;
namespace panelskin = nuvrel::panelskin;
namespace raster = nuvrel::raster;

constexpr double pi = std::numbers::pi;

std::vector<panelkit::State> statesOf(const processor& p, std::array<double, 4> values) {
  std::vector<panelkit::State> out;
  for (size_t i = 0; i < knobs.size(); i++) {
    panelkit::State s;
    s.ID = knobs[i].id;
    s.Value = values[i];
    s.Text = readout(s.ID, *p.controls[s.ID], s.Value);
    out.push_back(s);
  }
  return out;
}

bool sameArea(const raster::Image& a, const raster::Image& b, int x0, int y0, int x1, int y1) {
  for (int y = y0; y < y1; y++) {
    for (int x = x0; x < x1; x++) {
      for (int c = 0; c < 4; c++) {
        if (a.At(x, y)[c] != b.At(x, y)[c]) return false;
      }
    }
  }
  return true;
}

void writePNG(const std::string& file, const raster::Image& img) {
  FILE* f = std::fopen(file.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    FAIL() << "cannot write " << file;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, png_uint_32(img.Width), png_uint_32(img.Height), 8, PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < img.Height; y++) png_write_row(png, img.Row(y));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

TEST(Skin, PicturesHaveTheirSizes) {
  struct row {
    const uint8_t* data;
    size_t size;
    int w, h;
  };
  for (const row& r : {row{mountainPNG, mountainPNGSize, 1961, 802}, row{knurledPNG, knurledPNGSize, 497, 515},
                       row{ivoryPNG, ivoryPNGSize, 772, 792}, row{wordmarkPNG, wordmarkPNGSize, 1560, 188}}) {
    const raster::Image& img = panelskin::Picture({r.data, r.size});
    EXPECT_EQ(img.Width, r.w);
    EXPECT_EQ(img.Height, r.h);
  }
  const raster::Image& plate = panelskin::Picture({mountainPNG, mountainPNGSize});
  EXPECT_EQ(plate.At(0, 0)[3], 255);
  EXPECT_EQ(plate.At(980, 400)[3], 255);
  const raster::Image& knurled = panelskin::Picture({knurledPNG, knurledPNGSize});
  EXPECT_EQ(knurled.At(0, 0)[3], 0);
  EXPECT_EQ(knurled.At(248, 257)[3], 255);
}

TEST(Skin, PointerAngles) {
  processor p(archiveEditor);
  const auto& f = *p.controls[frequencyID];
  struct row {
    uint32_t id;
    double value;
    double angle;
  };
  for (const row& r : {row{lowDriveID, 0.5, 0}, row{lowDriveID, 0, -157.5}, row{highDriveID, 1, 157.5},
                       row{orderID, 0, -157.5}, row{orderID, 1, 157.5}, row{frequencyID, 1, 157.5}}) {
    EXPECT_NEAR(pointerAngle(p, r.id, r.value) * 180 / pi, r.angle, 1e-9) << r.id << " " << r.value;
  }
  // 1 kHz sits at travel 0.495, just left of straight up.
  const double a = pointerAngle(p, frequencyID, f.Normalize(1000)) * 180 / pi;
  EXPECT_LT(a, 0);
  EXPECT_NEAR(a, (0.495 - 0.5) * 315, 0.2);
}

TEST(Skin, ValueAndFocusChangesRedrawOnlyTheirKnobs) {
  processor p(archiveEditor);
  mountain skin(p);
  raster::Image frame = raster::NewImage(784, 320);
  auto states = statesOf(p, {0.1, 0.566, 0, 0.1});
  skin.Paint(frame, 1, states);
  EXPECT_EQ(skin.redrawn, (std::array<int, 4>{1, 1, 1, 1}));
  skin.Paint(frame, 1, states);
  EXPECT_EQ(skin.redrawn, (std::array<int, 4>{1, 1, 1, 1}));

  raster::Image before = frame;
  states[3].Value = 0.6;
  states[3].Text = readout(highDriveID, *p.controls[highDriveID], 0.6);
  skin.Paint(frame, 1, states);
  EXPECT_EQ(skin.redrawn, (std::array<int, 4>{1, 1, 1, 2}));
  EXPECT_FALSE(sameArea(before, frame, 582, 80, 748, 300));
  EXPECT_TRUE(sameArea(before, frame, 0, 0, 580, 320));

  states[0].Focused = true;
  skin.Paint(frame, 1, states);
  states[0].Focused = false;
  states[1].Focused = true;
  skin.Paint(frame, 1, states);
  EXPECT_EQ(skin.redrawn, (std::array<int, 4>{3, 2, 1, 2}));
}

TEST(Skin, TypingHidesTheReadout) {
  processor p(archiveEditor);
  mountain skin(p);
  raster::Image shown = raster::NewImage(784, 320);
  auto states = statesOf(p, {0.1, 0.566, 0, 0.1});
  skin.Paint(shown, 1, states);
  raster::Image typing = shown;
  states[2].Typing = true;
  skin.Paint(typing, 1, states);
  // The readout's paper strip is bare again: the plate shows through.
  EXPECT_FALSE(sameArea(shown, typing, 440, 272, 510, 292));
  EXPECT_TRUE(sameArea(typing, skin.plateImage(), 440, 272, 510, 292));
}

TEST(Skin, ScaleChangeRebuildsThePlate) {
  processor p(archiveEditor);
  mountain skin(p);
  auto states = statesOf(p, {0.1, 0.566, 0, 0.1});
  raster::Image small = raster::NewImage(784, 320);
  skin.Paint(small, 1, states);
  raster::Image large = raster::NewImage(1176, 480);
  skin.Paint(large, 1.5, states);
  EXPECT_EQ(skin.plateImage().Width, 1176);
  EXPECT_EQ(skin.plateImage().Height, 480);
  EXPECT_EQ(skin.redrawn, (std::array<int, 4>{2, 2, 2, 2}));
  // The big knob's centre and the label strips grow by the same factor.
  for (const auto& [x, y] : {std::pair{117.0, 158.0}, std::pair{306.0, 250.0}, std::pair{665.0, 282.0}}) {
    const uint8_t* a = small.At(int(x), int(y));
    const uint8_t* b = large.At(int(x * 1.5), int(y * 1.5));
    for (int c = 0; c < 3; c++) EXPECT_NEAR(a[c], b[c], 40) << x << "," << y;
  }
}

TEST(Skin, LetteringPerEdition) {
  const int x0 = 76, y0 = 5, x1 = 700, y1 = 77;  // the big knobs' shadows start at 78
  processor classic(archiveEditor), legacy(feldspanZIP);
  mountain a(classic), b(legacy);
  a.build(784, 320, 1);
  b.build(784, 320, 1);

  panelskin::Brush brush;
  brush.Reset(1, lettering());
  raster::Image bare = raster::NewImage(784, 320);
  panelskin::Copy(bare, brush.Resized(panelskin::Picture({mountainPNG, mountainPNGSize}), 784, 320), 0, 0);
  raster::Image withWordmark = bare;
  brush.Sprite(withWordmark, panelskin::Picture({wordmarkPNG, wordmarkPNGSize}), 76, 5, 624, 75);
  EXPECT_TRUE(sameArea(a.plateImage(), withWordmark, x0, y0, x1, y1));

  mountain printer(legacy);
  printer.build(784, 320, 1);
  raster::Image withName = bare;
  printer.print(withName, "FELDSPAN", 392, 29, 610, 44);
  EXPECT_TRUE(sameArea(b.plateImage(), withName, x0, y0, x1, y1));
  EXPECT_FALSE(sameArea(b.plateImage(), bare, x0, y0, x1, y1));
  EXPECT_FALSE(sameArea(b.plateImage(), withWordmark, x0, y0, x1, y1));
}

TEST(Skin, PrintFitsTheInkIntoItsBox) {
  processor p(archiveEditor);
  mountain skin(p);
  skin.build(784, 320, 1);
  struct row {
    const char* text;
    double width;
  };
  for (const row& r : {row{"CROSSOVER", 103}, row{"1.00 kHz", 78}, row{"I", 61}}) {
    raster::Image img = raster::NewImage(300, 100);
    skin.print(img, r.text, 150, 50, r.width, 17);
    const panelskin::Rect ink = panelskin::InkBounds(img, {0, 0, 300, 100});
    ASSERT_FALSE(ink.Empty()) << r.text;
    EXPECT_NEAR(ink.Dy(), 17, 2) << r.text;
    EXPECT_LE(ink.Dx(), r.width + 2) << r.text;
    EXPECT_NEAR((ink.Y0 + ink.Y1) / 2.0, 50, 1.5) << r.text;
    EXPECT_NEAR((ink.X0 + ink.X1) / 2.0, 150, 1.5) << r.text;
  }
  raster::Image img = raster::NewImage(100, 100);
  skin.print(img, "", 50, 50, 60, 17);
  skin.print(img, "   ", 50, 50, 60, 17);
  EXPECT_TRUE(panelskin::InkBounds(img, {0, 0, 100, 100}).Empty());
}

// A frame to look at, in the build tree.
TEST(Skin, RenderedFrame) {
  for (uint8_t edition : {archiveEditor, feldspanZIP}) {
    processor p(edition);
    mountain skin(p);
    raster::Image frame = raster::NewImage(1176, 480);
    for (int y = 0; y < frame.Height; y++) {
      for (int x = 0; x < frame.Width; x++) frame.At(x, y)[3] = 255;
    }
    auto states = statesOf(p, {0.35, p.controls[frequencyID]->Normalize(1000), 0.5, 0.8});
    if (edition == feldspanZIP) states[1].Value = -1, states[1].Text = "0 Hz";
    states[1].Focused = true;
    skin.Paint(frame, 1.5, states);
    writePNG(std::string(TARNWICK_FRAME_DIR) +
                 (edition == feldspanZIP ? "/tarnwick_editor_feldspan.png" : "/tarnwick_editor_frame.png"),
             frame);
  }
}

}  // namespace
}  // namespace tarnwick
