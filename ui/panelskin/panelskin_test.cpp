#include "ui/panelskin/panelskin.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <vector>

#include "ui/fontstore/fontstore.h"
#include "ui/raster/pixels_test.h"

namespace nuvrel::panelskin {
namespace {

using raster::at;
using raster::filled;

Image grayRow(std::vector<uint8_t> values) {
  Image img = raster::NewImage(int(values.size()), 1);
  for (size_t i = 0; i < values.size(); i++) {
    uint8_t* p = img.At(int(i), 0);
    p[0] = p[1] = p[2] = values[i];
    p[3] = 255;
  }
  return img;
}

TEST(Blend, Strengths) {
  struct Case {
    double strength;
    Color want;
  } cases[] = {
      {0.5, {128, 0, 128, 77}}, {1, {255, 0, 0, 77}},  {2, {255, 0, 0, 77}},
      {0, {0, 0, 255, 77}},     {-1, {0, 0, 255, 77}}, {NAN, {0, 0, 255, 77}},
  };
  for (const auto& c : cases) {
    uint8_t px[4] = {0, 0, 255, 77};
    Blend(px, Color{255, 0, 0, 10}, c.strength);
    EXPECT_EQ((Color{px[0], px[1], px[2], px[3]}), c.want) << c.strength;
  }
}

TEST(Shapes, CoverSmoothRoundedBox) {
  Brush b;
  b.Reset(2, {});
  EXPECT_EQ(b.Cover(-0.25), 1);
  EXPECT_EQ(b.Cover(0), 0.5);
  EXPECT_EQ(b.Cover(0.25), 0);
  EXPECT_EQ(b.Cover(-5), 1);

  struct SmoothCase {
    double from, to, v, want;
  } smooth[] = {{0, 10, 5, 0.5}, {0, 10, 12, 1}, {0, 10, -1, 0}, {10, 0, 2, 0.896}, {10, 0, 11, 0}};
  for (const auto& c : smooth) EXPECT_NEAR(Smooth(c.from, c.to, c.v), c.want, 1e-12) << c.v;

  struct BoxCase {
    double x, y, want;
  } box[] = {{0, 0, -5}, {10, 0, 0}, {0, -5, 0}, {12, 0, 2}, {10, 5, std::sqrt(8.0) - 2},
             {-9, 1, -1}};
  for (const auto& c : box)
    EXPECT_NEAR(RoundedBox(c.x, c.y, 10, 5, 2), c.want, 1e-12) << c.x << "," << c.y;
}

TEST(Brush, Pixels) {
  Brush b;
  b.Reset(1.5, {});
  EXPECT_EQ(b.Pixels(1, 1, 2, 2), (Rect{1, 1, 5, 5}));
  EXPECT_EQ(b.Pixels(4, 4, -2, -3), (Rect{3, 2, 6, 6}));
  EXPECT_EQ(b.Pixels(-1, 0, 1, 1), (Rect{-2, 0, 0, 2}));
}

TEST(Resize, CatmullRomFigures) {
  struct Case {
    std::vector<uint8_t> src;
    std::vector<uint8_t> want;
  } cases[] = {
      // Upscaling: the kernel's lobes overshoot below 0 (clamped) and above the source.
      {{0, 200}, {0, 41, 159, 218}},
      // Shrinking widens the kernel to every source pixel.
      {{0, 0, 255, 255}, {21, 234}},
      {{90, 90, 90}, {90, 90, 90, 90, 90, 90, 90}},
  };
  for (const auto& c : cases) {
    Image out = ResizeCatmullRom(grayRow(c.src), int(c.want.size()), 1);
    ASSERT_EQ(out.Width, int(c.want.size()));
    for (size_t i = 0; i < c.want.size(); i++) {
      EXPECT_EQ(out.At(int(i), 0)[0], c.want[i]) << i;
      EXPECT_EQ(out.At(int(i), 0)[2], c.want[i]) << i;
      EXPECT_EQ(out.At(int(i), 0)[3], 255) << i;
    }
  }
}

TEST(Resize, TransparentSurroundDoesNotBleed) {
  Image src = raster::NewImage(2, 2);
  for (int y = 0; y < 2; y++) {
    uint8_t* p = src.At(0, y);
    p[0] = 255, p[3] = 255;
    uint8_t* q = src.At(1, y);
    q[2] = 255;  // blue, but fully transparent
  }
  Image out = ResizeCatmullRom(src, 1, 1);
  EXPECT_EQ(at(out, 0, 0), (Color{255, 0, 0, 128}));
  EXPECT_TRUE(ResizeCatmullRom(src, 0, 3).Empty());
}

TEST(Brush, SpritePlacementAndClipping) {
  Image pic = filled(2, 2, {255, 255, 255, 255});
  Brush b;
  b.Reset(1, {});
  Image img = filled(10, 10, {0, 0, 0, 255});
  b.Sprite(img, pic, 8.6, -0.4, 2, 2);  // corner (9, 0), right column cut off
  for (int y = 0; y < 10; y++)
    for (int x = 0; x < 10; x++)
      EXPECT_EQ(at(img, x, y).R, (x == 9 && y < 2) ? 255 : 0) << x << "," << y;

  Brush tiny;
  tiny.Reset(1, {});
  Image dot = filled(4, 4, {0, 0, 0, 255});
  tiny.Sprite(dot, pic, 1, 1, 0.2, 0.2);
  EXPECT_EQ(tiny.Resized(pic, 9, 9).Width, 1);
  EXPECT_EQ(at(dot, 1, 1).R, 255);
  EXPECT_EQ(at(dot, 2, 1).R, 0);
  // One size per picture and brush: a later, larger sprite reuses the 1 by 1 copy.
  tiny.Sprite(dot, pic, 2, 2, 2, 2);
  EXPECT_EQ(at(dot, 2, 2).R, 255);
  EXPECT_EQ(at(dot, 3, 3).R, 0);
  tiny.Reset(1, {});
  EXPECT_EQ(tiny.Resized(pic, 3, 3).Width, 3);
}

TEST(Brush, SpriteBlendsStraightAlpha) {
  Image pic = filled(1, 1, {255, 0, 0, 128});
  Brush b;
  b.Reset(1, {});
  Image opaque = filled(1, 1, {0, 0, 255, 255});
  b.Sprite(opaque, pic, 0, 0, 1, 1);
  EXPECT_EQ(at(opaque, 0, 0), (Color{128, 0, 127, 255}));
  Image clear = raster::NewImage(1, 1);
  b.Sprite(clear, pic, 0, 0, 1, 1);
  EXPECT_EQ(at(clear, 0, 0), (Color{255, 0, 0, 128}));
}

TEST(Brush, ShadeConstant) {
  Brush b;
  b.Reset(2, {});
  Image img = filled(6, 6, {0, 0, 0, 255});
  int calls = 0;
  // Logical (1.2, 1.2)-(4, 4) at scale 2 is pixels (2, 2)-(8, 8), clipped to (2, 2)-(6, 6).
  b.Shade(img, 1.2, 1.2, 2.8, 2.8, Color{200, 100, 50, 255}, [&](double, double) {
    calls++;
    return 0.5;
  });
  EXPECT_EQ(calls, 16);
  for (int y = 0; y < 6; y++)
    for (int x = 0; x < 6; x++) {
      Color want = (x >= 2 && y >= 2) ? Color{100, 50, 25, 255} : Color{0, 0, 0, 255};
      EXPECT_EQ(at(img, x, y), want) << x << "," << y;
    }
}

TEST(Brush, ShadeRadialThroughTarget) {
  Brush b;
  b.Reset(1, {});
  // The image stands for frame pixels (10, 20)-(20, 30); the shape is given in frame units.
  Image img = filled(10, 10, {0, 0, 0, 255});
  Target t(img, 10, 20);
  std::vector<std::pair<double, double>> seen;
  b.Shade(t, 0, 0, 100, 100, Color{255, 255, 255, 255}, [&](double px, double py) {
    seen.emplace_back(px, py);
    return b.Cover(std::hypot(px - 15, py - 25) - 2);
  });
  ASSERT_EQ(seen.size(), 100u);
  EXPECT_EQ(seen.front(), std::make_pair(10.5, 20.5));
  struct Case {
    int x, y;
    uint8_t want;
  } cases[] = {
      {5, 5, 255},  // centre inside
      {0, 0, 0},    // far outside: not blended
      {6, 5, 234},  // distance 1.5811 - 2: coverage 0.9189, c = 235
      {6, 6, 97},   // distance 2.1213 - 2: coverage 0.3787, c = 97
      {7, 5, 0},    // distance 2.5495 - 2: outside the soft edge
  };
  for (const auto& c : cases) EXPECT_EQ(at(img, c.x, c.y).R, c.want) << c.x << "," << c.y;
}

TEST(Brush, PartRedrawsOnlyOnChange) {
  Brush b;
  b.Reset(1, {});
  Image plate = filled(20, 10, {10, 20, 30, 255});
  Image frame = filled(20, 10, {0, 0, 0, 255});
  int paints = 0;
  auto painter = [&](int mark) {
    return [&, mark](Target t) {
      paints++;
      EXPECT_EQ(t.Bounds(), (Rect{4, 2, 12, 8}));
      t.At(4 + mark, 3)[0] = 255;
    };
  };
  b.Part(frame, plate, 7, Shown(1), 4, 2, 8, 6, painter(1));
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(at(frame, 5, 3), (Color{255, 20, 30, 255}));
  EXPECT_EQ(at(frame, 4, 2), (Color{10, 20, 30, 255}));
  EXPECT_EQ(at(frame, 3, 2), (Color{0, 0, 0, 255}));  // outside the part: untouched
  EXPECT_EQ(at(frame, 12, 2), (Color{0, 0, 0, 255}));

  // Same value: copied from the cache (restoring the scribble), not painted; the rectangle
  // of an existing part never moves.
  frame.At(5, 3)[0] = 0;
  b.Part(frame, plate, 7, Shown(1), 0, 0, 20, 10, painter(2));
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(at(frame, 5, 3).R, 255);
  EXPECT_EQ(at(frame, 6, 3).R, 10);

  // A new value repaints from the plate: the old mark is gone.
  b.Part(frame, plate, 7, Shown(2), 4, 2, 8, 6, painter(2));
  EXPECT_EQ(paints, 2);
  EXPECT_EQ(at(frame, 5, 3).R, 10);
  EXPECT_EQ(at(frame, 6, 3).R, 255);

  // Compared by type as well as value.
  b.Part(frame, plate, 7, Shown(2.0), 4, 2, 8, 6, painter(2));
  EXPECT_EQ(paints, 3);
  // Another id is another part; Reset forgets them all.
  b.Part(frame, plate, 8, Shown(2.0), 4, 2, 8, 6, painter(2));
  EXPECT_EQ(paints, 4);
  b.Reset(1, {});
  b.Part(frame, plate, 7, Shown(2.0), 4, 2, 8, 6, painter(2));
  EXPECT_EQ(paints, 5);
}

TEST(Shown, Equality) {
  EXPECT_EQ(Shown(), Shown());
  EXPECT_NE(Shown(), Shown(0));
  EXPECT_EQ(Shown(std::string("a")), Shown(std::string("a")));
  EXPECT_NE(Shown(std::string("a")), Shown(std::string("b")));
  EXPECT_NE(Shown(1), Shown(1u));
}

std::vector<uint8_t> encodePNG(int w, int h, const std::vector<uint8_t>& rgba) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = png_uint_32(w);
  png.height = png_uint_32(h);
  png.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  EXPECT_TRUE(png_image_write_to_memory(&png, nullptr, &size, 0, rgba.data(), 0, nullptr));
  std::vector<uint8_t> out(size);
  EXPECT_TRUE(png_image_write_to_memory(&png, out.data(), &size, 0, rgba.data(), 0, nullptr));
  out.resize(size);
  return out;
}

TEST(Picture, DecodesPixelForPixel) {
  const std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0,
                                     1,   2, 3, 4,   9, 8,   7, 255, 250, 251, 252, 253};
  std::vector<uint8_t> file = encodePNG(3, 2, rgba);
  auto img = DecodePicture(file);
  ASSERT_TRUE(img.has_value()) << img.error().Text();
  EXPECT_EQ(img->Width, 3);
  EXPECT_EQ(img->Height, 2);
  EXPECT_EQ(img->Stride, 12);
  EXPECT_EQ(img->Pix, rgba);

  const Image& once = Picture(file);
  EXPECT_EQ(&once, &Picture(file));
  EXPECT_EQ(once.Pix, rgba);
}

TEST(Picture, BrokenDataFails) {
  std::vector<uint8_t> file = encodePNG(1, 1, {1, 2, 3, 4});
  std::vector<uint8_t> cut(file.begin(), file.begin() + long(file.size() / 2));
  std::vector<uint8_t> junk = {'n', 'o', 't', ' ', 'p', 'n', 'g'};
  for (const auto& data : {cut, junk}) {
    auto img = DecodePicture(data);
    ASSERT_FALSE(img.has_value());
    EXPECT_EQ(img.error().Text().rfind("panelskin: picture: ", 0), 0u) << img.error().Text();
    EXPECT_THROW(Picture(data), errors::Fault);
  }
}

TEST(Transform, BilinearMaps) {
  Image src = raster::NewImage(4, 4);
  for (int y = 1; y < 3; y++)
    for (int x = 1; x < 3; x++) {
      uint8_t* p = src.At(x, y);
      p[0] = 200, p[3] = 255;
    }
  EXPECT_EQ(InkBounds(src, {0, 0, 4, 4}), (Rect{1, 1, 3, 3}));
  EXPECT_TRUE(InkBounds(src, {0, 0, 4, 1}).Empty());

  // Identity with a shift copies the area exactly.
  Image dst = filled(6, 6, {0, 0, 0, 255});
  TransformBilinear(dst, Affine{1, 0, 2, 0, 1, 1}, src, {1, 1, 3, 3});
  for (int y = 0; y < 6; y++)
    for (int x = 0; x < 6; x++)
      EXPECT_EQ(at(dst, x, y).R, (x >= 3 && x < 5 && y >= 2 && y < 4) ? 200 : 0) << x << y;

  // Doubling a uniform area covers twice the size; its edges repeat the area's pixels.
  Image big = raster::NewImage(8, 8);
  TransformBilinear(big, Affine{2, 0, 0, 0, 2, 0}, src, {1, 1, 3, 3});
  EXPECT_EQ(InkBounds(big, {0, 0, 8, 8}), (Rect{2, 2, 6, 6}));
  EXPECT_EQ(at(big, 2, 2), (Color{200, 0, 0, 255}));
  EXPECT_EQ(at(big, 5, 5), (Color{200, 0, 0, 255}));

  // A singular map draws nothing.
  Image none = raster::NewImage(4, 4);
  TransformBilinear(none, Affine{0, 0, 0, 0, 0, 0}, src, {0, 0, 4, 4});
  EXPECT_TRUE(InkBounds(none, {0, 0, 4, 4}).Empty());
}

TEST(Transform, ShearLeansRight) {
  // A tall bar sheared by -0.29 per row: its top rows move right of its bottom rows.
  Image src = raster::NewImage(20, 40);
  for (int y = 0; y < 40; y++)
    for (int x = 8; x < 12; x++) src.At(x, y)[3] = 255;
  Image dst = raster::NewImage(40, 40);
  TransformBilinear(dst, Affine{1, -0.29, 20, 0, 1, 0}, src, {8, 0, 12, 40});
  Rect top = InkBounds(dst, {0, 0, 40, 1});
  Rect bottom = InkBounds(dst, {0, 39, 40, 40});
  EXPECT_GT(top.X0, bottom.X0 + 9);
}

TEST(Brush, TextCentredByCapitals) {
  Font font = ParseFont(fontstore::Anton, 0.86);
  Brush b;
  b.Reset(1, font);
  Image img = raster::NewImage(200, 200);
  b.Text(img, 100, 100, 18, Color{26, 10, 5, 255}, "HH");
  Rect ink = InkBounds(img, {0, 0, 200, 200});
  ASSERT_FALSE(ink.Empty());
  // Baseline on row 108 (107.74 rounded): the flat feet of H end just above it.
  EXPECT_EQ(ink.Y1, 108);
  EXPECT_NEAR((ink.Y0 + ink.Y1) / 2.0, 100, 1.0);
  EXPECT_NEAR((ink.X0 + ink.X1) / 2.0, 100, 1.0);
  EXPECT_EQ(at(img, (ink.X0 + ink.X1) / 2 - 3, ink.Y1 - 4).R, 26);

  // The same lettering into a target that stands for another place in the frame.
  Image part = raster::NewImage(50, 50);
  b.Text(Target(part, 80, 80), 100, 100, 18, Color{26, 10, 5, 255}, "HH");
  for (int y = 0; y < 50; y++)
    for (int x = 0; x < 50; x++)
      ASSERT_EQ(at(part, x, y), at(img, x + 80, y + 80)) << x << "," << y;

  // At scale 2 the baseline is 215.48 rounded, not twice the rounded row.
  b.Reset(2, font);
  Image twice = raster::NewImage(400, 400);
  b.Text(twice, 100, 100, 18, Color{26, 10, 5, 255}, "HH");
  EXPECT_EQ(InkBounds(twice, {0, 0, 400, 400}).Y1, 215);
}

}  // namespace
}  // namespace nuvrel::panelskin
