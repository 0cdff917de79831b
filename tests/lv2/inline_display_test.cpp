// The inline display as a mixer strip meets it: every plug-in answers the interface with a
// picture of the size asked for in premultiplied ARGB32, of the values its runs took; it calls
// the host's queue_draw after a run that changed what the picture shows, at most 30 times a
// second of audio, and never otherwise; and a host without the feature gets the same sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "tests/lv2/classes.h"
#include "tests/lv2/host.h"

namespace nuvrel::lv2test {
namespace {

struct sizeRow {
  uint32_t maxWidth, maxHeight;
  std::optional<std::pair<int, int>> shown;  // none: no picture
};

// Two fifths as high as wide, up to the height offered; 1024 wide at most; none below 20 by 8.
constexpr sizeRow sizes[] = {
    {300, 1000, {{300, 120}}},  // a strip's width, a generous maximum height
    {160, 50, {{160, 50}}},     // the height offered is less
    {4000, 4000, {{1024, 410}}},
    {19, 100, std::nullopt},
    {100, 7, std::nullopt},
};

// Premultiplied: no colour channel above the pixel's alpha. Some pixels are opaque (the card).
void expectPremultipliedARGB32(const lv2::InlineDisplaySurface& s) {
  ASSERT_GE(s.stride, 4 * s.width);
  int opaque = 0;
  for (int y = 0; y < s.height; ++y) {
    const unsigned char* row = s.data + size_t(y) * size_t(s.stride);
    for (int x = 0; x < s.width; ++x) {
      const unsigned char* p = row + 4 * x;  // B, G, R, A on x86
      ASSERT_LE(std::max({p[0], p[1], p[2]}), p[3]) << "at " << x << ", " << y;
      opaque += p[3] == 255;
    }
  }
  EXPECT_GT(opaque, s.width * s.height / 2);
}

std::vector<unsigned char> pixels(const lv2::InlineDisplaySurface& s) {
  std::vector<unsigned char> out;
  for (int y = 0; y < s.height; ++y) {
    const unsigned char* row = s.data + size_t(y) * size_t(s.stride);
    out.insert(out.end(), row, row + 4 * s.width);
  }
  return out;
}

class LV2InlineDisplayTest : public testing::TestWithParam<const char*> {};

TEST_P(LV2InlineDisplayTest, RendersThePictureOfTheSizeAskedFor) {
  Host h(GetParam(), 48000, {.queueDraw = true});
  h.Activate();
  for (const sizeRow& row : sizes) {
    SCOPED_TRACE(testing::Message() << row.maxWidth << " by " << row.maxHeight);
    const lv2::InlineDisplaySurface* s = h.RenderInline(row.maxWidth, row.maxHeight);
    if (!row.shown) {
      EXPECT_EQ(s, nullptr);
      continue;
    }
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->data, nullptr);
    EXPECT_EQ(std::make_pair(s->width, s->height), *row.shown);
    expectPremultipliedARGB32(*s);
  }
}

TEST_P(LV2InlineDisplayTest, ShowsTheValuesTheRunsTook) {
  Host h(GetParam());
  h.Activate();
  const Signal in = TestSignal(256, 48000);
  Signal out = in;
  const lv2::InlineDisplaySurface* before = h.RenderInline(300, 120);
  ASSERT_NE(before, nullptr);
  const std::vector<unsigned char> first = pixels(*before);
  h.Control("frequency") = 300;
  h.Control("high_distortion") = 90;
  EXPECT_EQ(pixels(*h.RenderInline(300, 120)), first) << "ports are taken by runs only";
  h.Run(in, out, 0, 256, false);
  EXPECT_NE(pixels(*h.RenderInline(300, 120)), first);
}

TEST_P(LV2InlineDisplayTest, QueuesADrawAfterAChangeAndNotOtherwise) {
  Host h(GetParam(), 48000, {.queueDraw = true});
  h.Activate();
  const Signal in = TestSignal(48000, 48000);
  Signal out = in;
  // A second of audio in runs of 64 frames, with the values each run writes first.
  auto second = [&](auto write) {
    const int before = h.QueueDraws();
    for (uint32_t k = 0; k < 750; ++k) {
      write(k);
      h.Run(in, out, k * 64, 64, k % 2 == 0);
    }
    return h.QueueDraws() - before;
  };
  float& frequency = h.Control("frequency");
  float& low = h.Control("low_distortion");
  const float start = frequency;
  EXPECT_EQ(second([](uint32_t) {}), 0) << "nothing written";
  EXPECT_EQ(second([&](uint32_t) { frequency = 400; }), 1) << "a new frequency, then held";
  EXPECT_EQ(second([&](uint32_t) { frequency = 400; }), 0) << "the value the control holds";
  EXPECT_EQ(second([&](uint32_t) { low = 55; }), 1) << "a new drive, then held";
  const int draws = second([&](uint32_t k) { frequency = start + float(k); });
  EXPECT_LE(draws, 30) << "a change every run";
  EXPECT_GE(draws, 29) << "a change every run";
}

TEST_P(LV2InlineDisplayTest, HostsWithoutTheFeatureGetTheSameSound) {
  const Signal in = TestSignal(20000, 48000);
  const Point points[] = {{0, "frequency", 300}, {5000, "low_distortion", 70}, {12000, "order", 8}};
  const uint32_t pattern[] = {64, 1, 500};
  Host with(GetParam(), 48000, {.queueDraw = true});
  with.Activate();
  const Signal reference = with.Render(in, points, pattern);
  EXPECT_GT(with.QueueDraws(), 0);
  for (const Features& f : {Features{}, Features{.map = false}}) {
    Host without(GetParam(), 48000, f);
    without.Activate();
    const Signal got = without.Render(in, points, pattern);
    EXPECT_TRUE(SameBits(got, reference));
    // The picture is still there for a host that asks without the feature.
    EXPECT_NE(without.RenderInline(300, 120), nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(Classes, LV2InlineDisplayTest, testing::ValuesIn(uris),
                         [](const auto& info) { return std::string(labelOf(info.param)); });

}  // namespace
}  // namespace nuvrel::lv2test
