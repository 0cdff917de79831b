#include "ui/pixfmt/pixfmt.h"

#include <gtest/gtest.h>

#include <vector>

namespace nuvrel::pixfmt {
namespace {

const Visual kFast24{.Depth = 24, .BitsPerPixel = 32, .ScanlinePad = 32, .Red = 0xFF0000,
                     .Green = 0xFF00, .Bl = 0xFF};
const Visual k565{.Depth = 16, .BitsPerPixel = 16, .ScanlinePad = 32, .Red = 0xF800,
                  .Green = 0x07E0, .Bl = 0x001F};

// An RGBA image of w x h pixels whose pixel (x, y) is (x, y, x + y, 0x80).
struct testImage {
  int w, h, stride;
  std::vector<uint8_t> pix;
  testImage(int w, int h, int pad = 0) : w(w), h(h), stride(w * 4 + pad), pix(size_t(stride) * h) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        uint8_t* p = &pix[size_t(y) * stride + size_t(x) * 4];
        p[0] = uint8_t(x);
        p[1] = uint8_t(y);
        p[2] = uint8_t(x + y);
        p[3] = 0x80;
      }
    }
  }
  Image view() const { return Image{pix, stride, Rect{0, 0, w, h}}; }
};

std::vector<uint8_t> convert(const Visual& v, const Image& src, int w, int h) {
  std::vector<uint8_t> dst(v.Stride(w) * h);
  auto err = v.Convert(dst, src, w, h, 0, h);
  EXPECT_FALSE(err) << err.Text();
  return dst;
}

TEST(Visual, Stride) {
  struct {
    uint8_t bpp, pad;
    int width;
    size_t want;
  } cases[] = {
      {24, 0, 3, 12},  // pad 0 counts as 32
      {24, 8, 3, 9},     {32, 32, 784, 3136}, {16, 32, 3, 8},
      {8, 32, 5, 8},     {8, 8, 5, 5},        {32, 32, 0, 0},
  };
  for (const auto& c : cases) {
    Visual v{.Depth = 24, .BitsPerPixel = c.bpp, .ScanlinePad = c.pad};
    EXPECT_EQ(v.Stride(c.width), c.want) << int(c.bpp) << "/" << int(c.pad) << " w=" << c.width;
  }
}

TEST(Visual, OpaqueAndFast) {
  Visual v32 = kFast24;
  v32.Depth = 32;
  EXPECT_EQ(kFast24.Opaque(), 0u);
  EXPECT_EQ(v32.Opaque(), 0xFF000000u);
  EXPECT_TRUE(kFast24.Fast());
  EXPECT_TRUE(v32.Fast());

  Visual msb = kFast24;
  msb.MSBFirst = true;
  Visual bgr = kFast24;
  std::swap(bgr.Red, bgr.Bl);
  Visual packed = kFast24;
  packed.BitsPerPixel = 24;
  EXPECT_FALSE(msb.Fast());
  EXPECT_FALSE(bgr.Fast());
  EXPECT_FALSE(packed.Fast());
  EXPECT_FALSE(k565.Fast());
}

TEST(Visual, ChannelAndPixel) {
  EXPECT_EQ(Channel(0, 200), 0u);
  EXPECT_EQ(Channel(0xFF, 77), 77u);
  EXPECT_EQ(Channel(0xFF0000, 77), 77u << 16);
  EXPECT_EQ(Channel(0xF800, 128), 16u * 0x800);
  EXPECT_EQ(Channel(0xF800, 4), 0u);  // rounds down below half a step
  EXPECT_EQ(Channel(0xF800, 5), 0x800u);
  EXPECT_EQ(Channel(0xFFFFFFFF, 255), 0xFFFFFFFFu);  // no overflow at full width
  EXPECT_EQ(k565.Pixel(255, 255, 255), 0xFFFFu);
  EXPECT_EQ(k565.Pixel(0, 255, 0), 0x07E0u);

  Visual v32 = kFast24;
  v32.Depth = 32;
  EXPECT_EQ(v32.Pixel(1, 2, 3), 0xFF010203u);
}

TEST(Convert, FastPathFourthByte) {
  testImage img(3, 2);
  Visual v32 = kFast24;
  v32.Depth = 32;
  for (const auto& [v, fourth] : {std::pair{kFast24, 0x00}, std::pair{v32, 0xFF}}) {
    auto dst = convert(v, img.view(), 3, 2);
    ASSERT_EQ(dst.size(), 24u);
    // pixel (2, 1): R 2, G 1, B 3
    const uint8_t* p = &dst[12 + 8];
    EXPECT_EQ(p[0], 3);
    EXPECT_EQ(p[1], 1);
    EXPECT_EQ(p[2], 2);
    EXPECT_EQ(p[3], fourth) << int(v.Depth);
  }
}

TEST(Convert, GeneralPathMatchesFastPath) {
  // The most-significant-first twin of the fast layout goes the general way and must give
  // each pixel's bytes reversed.
  testImage img(5, 3, 8);
  Visual fast = kFast24;
  fast.Depth = 32;
  Visual msb = fast;
  msb.MSBFirst = true;
  ASSERT_FALSE(msb.Fast());
  auto a = convert(fast, img.view(), 5, 3);
  auto b = convert(msb, img.view(), 5, 3);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); i += 4) {
    EXPECT_EQ(std::vector<uint8_t>(a.begin() + i, a.begin() + i + 4),
              std::vector<uint8_t>(b.rbegin() + (b.size() - i - 4), b.rbegin() + (b.size() - i)))
        << "pixel " << i / 4;
  }
}

TEST(Convert, PixelBytes) {
  uint8_t px[4] = {128, 255, 255, 0};
  Image one{px, 4, Rect{0, 0, 1, 1}};
  Visual v565msb = k565;
  v565msb.MSBFirst = true;
  Visual rgb24msb{.Depth = 24, .BitsPerPixel = 24, .ScanlinePad = 8, .MSBFirst = true,
                  .Red = 0xFF0000, .Green = 0xFF00, .Bl = 0xFF};
  Visual rgb24lsb = rgb24msb;
  rgb24lsb.MSBFirst = false;
  Visual rgb332{.Depth = 8, .BitsPerPixel = 8, .ScanlinePad = 8, .Red = 0xE0, .Green = 0x1C,
                .Bl = 0x03};
  struct {
    const char* name;
    Visual v;
    std::vector<uint8_t> want;
  } cases[] = {
      // red 128 -> 16 units of 0x800, green and blue full: 0x87FF
      {"565 lsb", k565, {0xFF, 0x87, 0, 0}},
      {"565 msb", v565msb, {0x87, 0xFF, 0, 0}},
      {"24 msb", rgb24msb, {0x80, 0xFF, 0xFF}},
      {"24 lsb", rgb24lsb, {0xFF, 0xFF, 0x80}},
      // red 128 -> 4 of 7, green 7, blue 3: 100 111 11
      {"332", rgb332, {0x9F}},
  };
  for (const auto& c : cases) {
    auto dst = convert(c.v, one, 1, 1);
    EXPECT_EQ(dst, c.want) << c.name;
  }
}

TEST(Convert, EightBitsPerPixelRows) {
  Visual gray{.Depth = 8, .BitsPerPixel = 8, .ScanlinePad = 32, .Red = 0, .Green = 0, .Bl = 0xFF};
  testImage img(5, 2);
  auto dst = convert(gray, img.view(), 5, 2);
  ASSERT_EQ(dst.size(), 16u);  // 5 bytes padded to 8 per row
  const std::vector<uint8_t> want = {0, 1, 2, 3, 4, 0, 0, 0, 1, 2, 3, 4, 5, 0, 0, 0};
  EXPECT_EQ(dst, want);
}

TEST(Convert, NearestNeighbourSampling) {
  // Blue carries x + y, so each output pixel names the source pixel it came from.
  Visual gray{.Depth = 24, .BitsPerPixel = 32, .ScanlinePad = 32, .Red = 0xFF0000, .Green = 0xFF00,
              .Bl = 0};
  auto source = [](const std::vector<uint8_t>& dst, int w, int x, int y) {
    const uint8_t* p = &dst[(size_t(y) * w + x) * 4];
    return std::pair<int, int>(p[2], p[1]);  // red = source x, green = source y
  };
  {
    testImage big(8, 6);  // twice the 4 x 3 frame
    auto dst = convert(gray, big.view(), 4, 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) EXPECT_EQ(source(dst, 4, x, y), std::pair(2 * x, 2 * y));
  }
  {
    testImage small(2, 3);  // stretched to 5 x 4
    auto dst = convert(gray, small.view(), 5, 4);
    const int wantX[] = {0, 0, 0, 1, 1};  // floor(x * 2 / 5)
    const int wantY[] = {0, 0, 1, 2};     // floor(y * 3 / 4)
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) EXPECT_EQ(source(dst, 5, x, y), std::pair(wantX[x], wantY[y]));
  }
}

TEST(Convert, RowRangeAndSourceStride) {
  testImage img(3, 4, 12);  // rows padded with 12 spare bytes
  std::vector<uint8_t> dst(kFast24.Stride(3) * 4, 0xEE);
  ASSERT_FALSE(kFast24.Convert(dst, img.view(), 3, 4, 1, 3));
  EXPECT_EQ(dst[0], 0xEE);
  EXPECT_EQ(dst[3 * 12], 0xEE);
  // row 2, pixel 1: R 1, G 2, B 3
  EXPECT_EQ(dst[2 * 12 + 4 + 0], 3);
  EXPECT_EQ(dst[2 * 12 + 4 + 1], 2);
  EXPECT_EQ(dst[2 * 12 + 4 + 2], 1);
}

TEST(Convert, Errors) {
  testImage img(4, 4);
  std::vector<uint8_t> dst(kFast24.Stride(4) * 4);
  Visual bad = kFast24;
  bad.BitsPerPixel = 12;
  EXPECT_EQ(bad.Convert(dst, img.view(), 4, 4, 0, 4), ErrFormat);
  EXPECT_EQ(ErrFormat.Text(), "pixfmt: unsupported pixel format");

  struct {
    const char* name;
    size_t len;
    int y0, y1;
  } small[] = {
      {"short", 63, 0, 4}, {"y0 negative", 64, -1, 2}, {"y1 past end", 64, 0, 5},
      {"reversed", 64, 3, 2},
  };
  for (const auto& c : small) {
    std::vector<uint8_t> d(c.len);
    auto err = kFast24.Convert(d, img.view(), 4, 4, c.y0, c.y1);
    ASSERT_TRUE(err) << c.name;
    EXPECT_EQ(err.Text(), "pixfmt: destination too small") << c.name;
  }

  // Sources that do not hold the pixels their bounds claim.
  Image truncated = img.view();
  truncated.Pix = truncated.Pix.first(truncated.Pix.size() - 1);
  Image empty{{}, 0, Rect{}};
  Image narrowStride = img.view();
  narrowStride.Stride = 8;
  for (const Image& src : {truncated, empty, narrowStride}) {
    auto err = kFast24.Convert(dst, src, 4, 4, 0, 4);
    ASSERT_TRUE(err);
    EXPECT_EQ(err.Text(), "pixfmt: source image too small");
  }
  // Nothing to convert needs no source.
  EXPECT_FALSE(kFast24.Convert(dst, empty, 4, 4, 2, 2));
}

}  // namespace
}  // namespace nuvrel::pixfmt
