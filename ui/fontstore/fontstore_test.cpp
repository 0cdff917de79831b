#include "ui/fontstore/fontstore.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "framework/errors/errors.h"
#include "ui/fontstore/face.h"

namespace nuvrel::fontstore {
namespace {

uint32_t be32(std::span<const uint8_t> d) {
  return uint32_t(d[0]) << 24 | uint32_t(d[1]) << 16 | uint32_t(d[2]) << 8 | d[3];
}

struct Font {
  const char* name;
  std::span<const uint8_t> data;
};

std::array<Font, 3> fonts() {
  return {{{"LiberationSansRegular", LiberationSansRegular},
           {"LiberationSansBold", LiberationSansBold},
           {"Anton", Anton}}};
}

TEST(Fontstore, ArraysAreTrueTypeFiles) {
  for (const Font& f : fonts()) {
    ASSERT_GE(f.data.size(), 12u) << f.name;
    EXPECT_EQ(be32(f.data), 0x00010000u) << f.name;  // TrueType outlines
    EXPECT_GT(f.data.size(), 100000u) << f.name;
    EXPECT_LT(f.data.size(), 1000000u) << f.name;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(f.data.data()) % 4, 0u) << f.name;
  }
  EXPECT_NE(LiberationSansRegular.data(), LiberationSansBold.data());
  EXPECT_NE(LiberationSansRegular.size(), LiberationSansBold.size());
}

TEST(Face, ParsesAndMeasures) {
  for (const Font& f : fonts()) {
    Face face(f.data, 12);
    EXPECT_EQ(face.Size64(), 768) << f.name;
    int64_t hello = face.Advance("Hello");
    EXPECT_GT(hello, 12 * 64) << f.name;
    EXPECT_LT(hello, 60 * 64) << f.name;
    EXPECT_EQ(face.Advance("Hello"), hello) << f.name;
    EXPECT_EQ(Face(f.data, 12).Advance("Hello"), hello) << f.name;
    EXPECT_EQ(face.Advance(""), 0) << f.name;
    // Twice the size, about twice the width (advances are rounded per glyph).
    EXPECT_NEAR(double(Face(f.data, 24).Advance("Hello")), 2.0 * double(hello), 8) << f.name;
    EXPECT_GT(face.Ascender(), face.CapHeight()) << f.name;
    EXPECT_GT(face.CapHeight(), 5) << f.name;
    EXPECT_LT(face.Descender(), 0) << f.name;
  }
}

TEST(Face, SizeRounding) {
  struct Case {
    double px;
    int64_t want;
  };
  const Case cases[] = {{12, 768}, {12.3, 787}, {17.5, 1120}, {9.99, 639}, {1, 64}, {0.3, 64}, {0, 64}, {-5, 64}};
  for (const Case& c : cases) EXPECT_EQ(Face(LiberationSansRegular, c.px).Size64(), c.want) << c.px;
}

TEST(Face, KnownMetrics) {
  // Liberation Sans shares its metrics with the classic grotesque: 2048 units, capitals 1409.
  Face face(LiberationSansRegular, 2048.0 / 64);
  EXPECT_NEAR(face.CapHeight(), 1409.0 / 64, 1e-9);
  // "H" advances 1479 units: at 32 px per em, 23.109 px = 1479 / 64 * 64 / 64.
  EXPECT_EQ(face.Advance("H"), 1479);
  // Malformed UTF-8 measures as the replacement glyph, one per bad byte.
  EXPECT_EQ(face.Advance("\xff\xfe"), 2 * face.Advance("\xef\xbf\xbd"));
  EXPECT_EQ(face.Advance("\xc3\xa9"), face.Advance("\u00e9"));
}

TEST(Face, KerningFromTheKernTable) {
  Face regular(LiberationSansRegular, 12);
  ASSERT_TRUE(regular.HasKerning());
  EXPECT_LT(regular.Advance("AV"), regular.Advance("A") + regular.Advance("V"));
  Face anton(Anton, 12);
  EXPECT_FALSE(anton.HasKerning());
  EXPECT_EQ(anton.Advance("AV"), anton.Advance("A") + anton.Advance("V"));
}

TEST(Face, BrokenDataIsAFault) {
  const uint8_t junk[16] = {1, 2, 3};
  EXPECT_THROW(Face(junk, 12), errors::Fault);
}

TEST(Face, DrawPaintsInsideAndNothingOutside) {
  raster::Image img = raster::NewImage(80, 30);
  for (size_t i = 0; i < img.Pix.size(); i += 4) {
    img.Pix[i] = 10, img.Pix[i + 1] = 20, img.Pix[i + 2] = 30, img.Pix[i + 3] = 255;
  }
  raster::Image before = img;
  Face face(LiberationSansBold, 12);
  const int64_t pen = 5 * 64;
  const int baseline = 20;
  int64_t width = face.Advance("Hello");
  face.Draw(img, "Hello", pen, baseline, {250, 250, 250, 255});
  int inside = 0, full = 0;
  for (int y = 0; y < img.Height; y++)
    for (int x = 0; x < img.Width; x++) {
      bool changed = std::memcmp(img.At(x, y), before.At(x, y), 4) != 0;
      bool box = x >= 5 && x < 5 + (width + 63) / 64 + 1 && y >= baseline - 10 && y < baseline + 1;
      if (!box) {
        EXPECT_FALSE(changed) << x << "," << y;
      } else if (changed) {
        inside++;
        if (img.At(x, y)[0] == 250) full++;
        EXPECT_EQ(img.At(x, y)[3], 255);
      }
    }
  EXPECT_GT(inside, 40);
  EXPECT_GT(full, 10);  // the stems of H and l are solid
}

TEST(Face, DrawClipsAtEveryEdge) {
  Face face(Anton, 40);
  struct Case {
    int64_t pen;
    int baseline;
  };
  const Case cases[] = {{-30 * 64, 20}, {10 * 64, 5}, {15 * 64, 60}, {40 * 64, 30}, {-1000 * 64, -1000}};
  for (const Case& c : cases) {
    raster::Image img = raster::NewImage(50, 40);
    img.Stride = 220;
    img.Pix.assign(size_t(img.Stride) * 40, 0);
    face.Draw(img, "WAVE", c.pen, c.baseline, {255, 0, 0, 128});
    for (int y = 0; y < 40; y++)
      for (int b = 200; b < 220; b++) ASSERT_EQ(img.Row(y)[b], 0) << c.pen << " row " << y;
  }
}

TEST(Face, MovesKeepTheFace) {
  Face a(LiberationSansRegular, 12);
  int64_t w = a.Advance("move");
  Face b(std::move(a));
  EXPECT_EQ(b.Advance("move"), w);
  Face c(LiberationSansBold, 20);
  c = std::move(b);
  EXPECT_EQ(c.Advance("move"), w);
  EXPECT_EQ(c.Size64(), 768);
}

}  // namespace
}  // namespace nuvrel::fontstore
