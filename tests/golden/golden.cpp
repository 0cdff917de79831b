#include "tests/golden/golden.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "framework/text/text.h"
#include "ui/pngfile/pngfile.h"

namespace nuvrel::golden {

namespace {

// The largest difference of one channel between two RGBA pixels.
int worstChannel(const uint8_t* a, const uint8_t* e) {
  int worst = 0;
  for (int c = 0; c < 4; c++) worst = std::max(worst, std::abs(int(a[c]) - int(e[c])));
  return worst;
}

}  // namespace

Difference Compare(const raster::Image& actual, const raster::Image& expected, int tolerance) {
  Difference d;
  d.sizeDiffers = actual.Width != expected.Width || actual.Height != expected.Height;
  const int w = std::min(actual.Width, expected.Width), h = std::min(actual.Height, expected.Height);
  d.x0 = w, d.y0 = h;
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      const int worst = worstChannel(actual.At(x, y), expected.At(x, y));
      d.largest = std::max(d.largest, worst);
      if (worst <= tolerance) continue;
      d.pixels++;
      d.x0 = std::min(d.x0, x), d.y0 = std::min(d.y0, y);
      d.x1 = std::max(d.x1, x + 1), d.y1 = std::max(d.y1, y + 1);
    }
  }
  if (d.pixels == 0) d.x0 = d.y0 = 0;
  return d;
}

raster::Image DifferenceImage(const raster::Image& actual, const raster::Image& expected, int tolerance) {
  const int w = std::min(actual.Width, expected.Width), h = std::min(actual.Height, expected.Height);
  raster::Image out = raster::NewImage(w, h);
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      const uint8_t* e = expected.At(x, y);
      const int worst = worstChannel(actual.At(x, y), e);
      uint8_t* o = out.At(x, y);
      if (worst > tolerance) {
        o[0] = uint8_t(std::min(255, 128 + worst)), o[1] = 0, o[2] = 0;
      } else {
        const uint8_t grey = uint8_t(160 + (int(e[0]) + int(e[1]) + int(e[2])) / 12);
        o[0] = o[1] = o[2] = grey;
      }
      o[3] = 255;
    }
  }
  return out;
}

bool Updating() {
  const char* v = std::getenv("NUVREL_UPDATE_GOLDENS");
  return v != nullptr && std::strcmp(v, "1") == 0;
}

raster::Image Crop(const raster::Image& img, int x0, int y0, int x1, int y1) {
  x0 = std::max(x0, 0), y0 = std::max(y0, 0);
  x1 = std::min(x1, img.Width), y1 = std::min(y1, img.Height);
  raster::Image out = raster::NewImage(x1 - x0, y1 - y0);
  for (int y = 0; y < out.Height; y++) std::memcpy(out.Row(y), img.At(x0, y0 + y), size_t(4) * size_t(out.Width));
  return out;
}

raster::Image Paste(raster::Image img, const raster::Image& patch, int x, int y) {
  for (int j = std::max(0, -y); j < patch.Height && y + j < img.Height; j++) {
    for (int i = std::max(0, -x); i < patch.Width && x + i < img.Width; i++) {
      std::memcpy(img.At(x + i, y + j), patch.At(i, j), 4);
    }
  }
  return img;
}

testing::AssertionResult MatchesGolden(const raster::Image& actual, const Files& files, const std::string& name,
                                       int tolerance, const std::string& as) {
  const std::string artifacts = as.empty() ? name : as;
  const std::string goldenPath = files.goldenDir + "/" + name + ".png";
  if (Updating()) {
    if (auto err = pngfile::Write(goldenPath, actual)) return testing::AssertionFailure() << err.Text();
    return testing::AssertionSuccess() << "wrote " << goldenPath;
  }
  auto expected = pngfile::Read(goldenPath);
  if (!expected) {
    return testing::AssertionFailure() << expected.error().Text()
                                       << " (NUVREL_UPDATE_GOLDENS=1 writes the goldens afresh)";
  }
  const Difference d = Compare(actual, *expected, tolerance);
  if (d.Matches()) return testing::AssertionSuccess();

  std::error_code ec;
  std::filesystem::create_directories(files.outputDir, ec);
  const std::string actualPath = files.outputDir + "/" + artifacts + ".actual.png";
  const std::string diffPath = files.outputDir + "/" + artifacts + ".diff.png";
  auto result = testing::AssertionFailure();
  if (d.sizeDiffers) {
    result << text::Sprintf("%s is %dx%d, the golden %s is %dx%d", artifacts.c_str(), actual.Width, actual.Height,
                            goldenPath.c_str(), expected->Width, expected->Height);
  } else {
    result << text::Sprintf("%s differs from %s in %lld pixels by more than %d per channel (at most %d), "
                            "within x %d..%d, y %d..%d",
                            artifacts.c_str(), goldenPath.c_str(), static_cast<long long>(d.pixels), tolerance, d.largest,
                            d.x0, d.x1 - 1, d.y0, d.y1 - 1);
  }
  if (auto err = pngfile::Write(actualPath, actual)) return result << "; " << err.Text();
  result << "; actual: " << actualPath;
  if (!d.sizeDiffers) {
    if (auto err = pngfile::Write(diffPath, DifferenceImage(actual, *expected, tolerance))) {
      return result << "; " << err.Text();
    }
    result << ", difference: " << diffPath;
  }
  return result;
}

}  // namespace nuvrel::golden
