#pragma once
// Golden-image checks for tests: a painted image is compared with a PNG kept beside the test,
// channel by channel within a tolerance. On a mismatch the actual image and a difference image
// are written to an output directory and named in the failure message. With the environment
// variable NUVREL_UPDATE_GOLDENS=1 the check writes the golden file instead and passes, which
// is how goldens are regenerated on purpose.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "ui/raster/image.h"

namespace nuvrel::golden {

struct Difference {
  bool sizeDiffers = false;
  int64_t pixels = 0;  // pixels with any channel further than the tolerance from the golden
  int largest = 0;     // the largest channel difference anywhere
  // The smallest pixel rectangle holding every such pixel (min inclusive, max exclusive).
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  bool Matches() const { return !sizeDiffers && pixels == 0; }
};

// Compares R, G, B and A of every pixel; a pixel differs when any channel is more than
// tolerance away.
Difference Compare(const raster::Image& actual, const raster::Image& expected, int tolerance);

// The expected image faded to grey, with every differing pixel in red (brighter for larger
// differences), over the area both images share.
raster::Image DifferenceImage(const raster::Image& actual, const raster::Image& expected, int tolerance);

struct Files {
  std::string goldenDir;  // where the golden PNGs are kept
  std::string outputDir;  // where actual and difference images of a mismatch go
};

// Checks actual against goldenDir/name.png; on a mismatch writes outputDir/<as>.actual.png and
// outputDir/<as>.diff.png, where `as` is name unless given.
testing::AssertionResult MatchesGolden(const raster::Image& actual, const Files& files, const std::string& name,
                                       int tolerance, const std::string& as = "");

// The pixels of img from (x0, y0) up to, not including, (x1, y1), clipped to the image.
raster::Image Crop(const raster::Image& img, int x0, int y0, int x1, int y1);
// img with the pixels of patch copied in at (x, y), clipped to img.
raster::Image Paste(raster::Image img, const raster::Image& patch, int x, int y);

// True when the run regenerates goldens (NUVREL_UPDATE_GOLDENS=1).
bool Updating();

}  // namespace nuvrel::golden
