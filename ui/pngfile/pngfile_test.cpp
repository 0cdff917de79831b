#include "ui/pngfile/pngfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace nuvrel::pngfile {
namespace {

std::string scratch(const std::string& name) {
  const auto dir = std::filesystem::path(testing::TempDir()) / "pngfile_test";
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

TEST(PNGFile, RoundTripKeepsStraightAlpha) {
  raster::Image img = raster::NewImage(5, 3);
  for (int y = 0; y < img.Height; y++) {
    for (int x = 0; x < img.Width; x++) {
      uint8_t* p = img.At(x, y);
      // Colour under partial and zero alpha must survive: nothing may premultiply it.
      p[0] = uint8_t(50 * x), p[1] = uint8_t(90 * y), p[2] = 200, p[3] = uint8_t(x * 60 + y);
    }
  }
  const std::string path = scratch("roundtrip.png");
  ASSERT_FALSE(Write(path, img));
  auto back = Read(path);
  ASSERT_TRUE(back.has_value()) << back.error().Text();
  EXPECT_EQ(back->Width, 5);
  EXPECT_EQ(back->Height, 3);
  EXPECT_EQ(back->Pix, img.Pix);
}

TEST(PNGFile, Errors) {
  std::ofstream(scratch("not.png")) << "plain text";
  struct row {
    std::string path;
    const char* text;
  };
  for (const row& r : {row{scratch("missing.png"), "read "}, row{scratch("not.png"), "read "}}) {
    auto img = Read(r.path);
    ASSERT_FALSE(img.has_value()) << r.path;
    EXPECT_TRUE(img.error().Text().starts_with(r.text + r.path + ": ")) << img.error().Text();
  }
  EXPECT_EQ(Write(scratch("empty.png"), raster::Image{}).Text(), "write " + scratch("empty.png") + ": the image is empty");
  const std::string nowhere = scratch("no/such/dir.png");
  EXPECT_TRUE(Write(nowhere, raster::NewImage(1, 1)).Text().starts_with("write " + nowhere + ": "));
}

}  // namespace
}  // namespace nuvrel::pngfile
