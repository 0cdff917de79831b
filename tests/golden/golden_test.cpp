#include "tests/golden/golden.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>

#include "ui/pngfile/pngfile.h"

namespace nuvrel::golden {
namespace {

raster::Image grey(int w, int h, uint8_t level) {
  raster::Image img = raster::NewImage(w, h);
  for (size_t i = 0; i < img.Pix.size(); i++) img.Pix[i] = (i % 4 == 3) ? 255 : level;
  return img;
}

TEST(Compare, ToleranceSizeAndBounds) {
  const raster::Image base = grey(8, 6, 100);
  raster::Image near = base;
  near.At(2, 1)[0] = 102;  // within a tolerance of 2
  EXPECT_TRUE(Compare(near, base, 2).Matches());
  EXPECT_FALSE(Compare(near, base, 1).Matches());

  raster::Image off = base;
  off.At(3, 1)[2] = 97;
  off.At(6, 4)[3] = 0;  // alpha counts like a colour
  const Difference d = Compare(off, base, 2);
  EXPECT_FALSE(d.Matches());
  EXPECT_EQ(d.pixels, 2);
  EXPECT_EQ(d.largest, 255);
  EXPECT_EQ((std::array{d.x0, d.y0, d.x1, d.y1}), (std::array{3, 1, 7, 5}));

  EXPECT_TRUE(Compare(grey(8, 5, 100), base, 255).sizeDiffers);
  EXPECT_FALSE(Compare(grey(8, 5, 100), base, 255).Matches());
}

TEST(CropAndPaste, ClipToTheImage) {
  raster::Image img = grey(6, 4, 10);
  img.At(4, 2)[0] = 99;
  const raster::Image part = Crop(img, 3, 1, 9, 3);
  ASSERT_EQ(part.Width, 3);
  ASSERT_EQ(part.Height, 2);
  EXPECT_EQ(part.At(1, 1)[0], 99);
  EXPECT_TRUE(Crop(img, 5, 1, 5, 3).Empty());

  const raster::Image back = Paste(grey(6, 4, 10), part, 3, 1);
  EXPECT_EQ(back.Pix, img.Pix);
  const raster::Image shifted = Paste(grey(6, 4, 10), part, -2, 3);  // only part's (2, 0) lands, at (0, 3)
  EXPECT_EQ(Compare(shifted, grey(6, 4, 10), 0).pixels, 0);
  EXPECT_EQ(Paste(grey(6, 4, 10), part, 2, 2).At(3, 3)[0], 99);
}

class GoldenFiles : public testing::Test {
 protected:
  void SetUp() override {
    if (Updating()) GTEST_SKIP() << "NUVREL_UPDATE_GOLDENS is set";
    // One directory per test: CTest runs them side by side.
    root = std::filesystem::path(testing::TempDir()) /
           (std::string("golden_test-") + testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "golden");
    files = {(root / "golden").string(), (root / "out").string()};
  }
  std::filesystem::path root;
  Files files;
};

TEST_F(GoldenFiles, MismatchWritesActualAndDifferenceAndNamesThem) {
  const raster::Image base = grey(4, 4, 50);
  ASSERT_FALSE(pngfile::Write(files.goldenDir + "/plate.png", base));
  EXPECT_TRUE(MatchesGolden(base, files, "plate", 0));
  EXPECT_FALSE(std::filesystem::exists(root / "out"));

  raster::Image moved = base;
  moved.At(1, 2)[1] = 200;
  const auto result = MatchesGolden(moved, files, "plate", 2);
  ASSERT_FALSE(result);
  const std::string message = result.message();
  const std::string actual = files.outputDir + "/plate.actual.png", diff = files.outputDir + "/plate.diff.png";
  EXPECT_NE(message.find("1 pixels by more than 2 per channel (at most 150), within x 1..1, y 2..2"),
            std::string::npos)
      << message;
  EXPECT_NE(message.find(actual), std::string::npos) << message;
  EXPECT_NE(message.find(diff), std::string::npos) << message;
  EXPECT_EQ(pngfile::Read(actual)->Pix, moved.Pix);
  auto d = pngfile::Read(diff);
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->At(1, 2)[0], 255);
  EXPECT_EQ(d->At(1, 2)[1], 0);
  EXPECT_EQ(d->At(0, 0)[0], d->At(0, 0)[1]);  // the rest is grey
}

TEST_F(GoldenFiles, MissingGoldenAndSizeChangeFail) {
  const auto missing = MatchesGolden(grey(2, 2, 0), files, "absent", 0);
  EXPECT_FALSE(missing);
  EXPECT_NE(std::string(missing.message()).find("NUVREL_UPDATE_GOLDENS=1"), std::string::npos);

  ASSERT_FALSE(pngfile::Write(files.goldenDir + "/small.png", grey(2, 2, 0)));
  const auto bigger = MatchesGolden(grey(3, 2, 0), files, "small", 255);
  EXPECT_FALSE(bigger);
  EXPECT_NE(std::string(bigger.message()).find("small is 3x2, the golden"), std::string::npos) << bigger.message();
  EXPECT_TRUE(std::filesystem::exists(files.outputDir + "/small.actual.png"));

  // Another picture checked against the same golden leaves its images under its own name.
  EXPECT_FALSE(MatchesGolden(grey(3, 2, 0), files, "small", 255, "small-moved"));
  EXPECT_TRUE(std::filesystem::exists(files.outputDir + "/small-moved.actual.png"));
}

}  // namespace
}  // namespace nuvrel::golden
