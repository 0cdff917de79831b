#include "plugins/tarnwick/chart/inline_display.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "framework/process/context.h"
#include "plugins/tarnwick/engine/activated_test.h"
#include "plugins/tarnwick/engine/effect_test.h"
#include "plugins/tarnwick/engine/processor.h"
#include "tests/support/realtime_counter.h"

namespace tarnwick {
namespace {

namespace testsupport = nuvrel::testsupport;

struct hosted : activated {
  static constexpr int blockSize = 256;
  explicit hosted(int edition, double rate = 48000) : activated(edition, rate, blockSize) {}

  // Both channels of in, block by block; the output appended to out.
  void run(const stereo& in, stereo& out) {
    for (size_t start = 0; start < in[0].size(); start += block) {
      const size_t n = std::min<size_t>(block, in[0].size() - start);
      std::array<std::vector<float>, 2> result{std::vector<float>(n), std::vector<float>(n)};
      for (int ch = 0; ch < 2; ch++) scratch[ch].assign(in[ch].begin() + ptrdiff_t(start), in[ch].begin() + ptrdiff_t(start + n));
      ctx->Input = {scratch[0], scratch[1]};
      ctx->Output = {result[0], result[1]};
      ctx->SetNumSamples(int32_t(n));
      owner->ProcessAudio(*ctx);
      for (int ch = 0; ch < 2; ch++) out[ch].insert(out[ch].end(), result[ch].begin(), result[ch].end());
    }
  }
};

// The first frame at which two stereo signals of one length differ; that length if none.
size_t firstDifference(const stereo& a, const stereo& b) {
  for (size_t i = 0; i < a[0].size(); i++) {
    if (a[0][i] != b[0][i] || a[1][i] != b[1][i]) return i;
  }
  return a[0].size();
}

std::vector<uint8_t> bytesOf(const inlinePicture& pic) {
  if (pic.data == nullptr) return {};
  return {pic.data, pic.data + size_t(pic.stride) * size_t(pic.height)};
}

// Each change to what the picture shows paints it again, and differently; a render that finds
// nothing changed returns the last picture without painting. What it paints depends on the
// values alone: a display that has followed the changes paints what a new one paints at the end.
TEST(InlineDisplay, PaintsAgainOnlyWhenWhatItShowsChanged) {
  struct change {
    const char* what;
    std::function<void(hosted&)> apply;
  };
  const std::vector<change> changes = {
      {"low drive", [](hosted& h) { h.set(lowDriveID, 60); }},
      {"high drive", [](hosted& h) { h.set(highDriveID, 90); }},
      {"crossover frequency", [](hosted& h) { h.set(frequencyID, 300); }},
      {"crossover order", [](hosted& h) { h.set(orderID, 9); }},
  };
  for (int edition : {archiveEditor, retainedHostControls, feldspanZIP}) {
    SCOPED_TRACE(testing::Message() << "edition " << edition);
    hosted live(edition);
    inlineDisplay display(48000);
    std::vector<uint8_t> before = bytesOf(display.Render(*live.p, 150, 80));
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(display.Paints(), 1u);
    uint64_t paints = 1;
    for (const change& c : changes) {
      SCOPED_TRACE(c.what);
      c.apply(live);
      const std::vector<uint8_t> after = bytesOf(display.Render(*live.p, 150, 80));
      EXPECT_EQ(display.Paints(), ++paints);
      EXPECT_NE(after, before);
      // Asked again, and given the value it holds again (a host writing back), it paints nothing.
      c.apply(live);
      EXPECT_EQ(bytesOf(display.Render(*live.p, 150, 80)), after);
      EXPECT_EQ(display.Paints(), paints);
      before = after;
    }
    hosted same(edition);
    for (const change& c : changes) c.apply(same);
    inlineDisplay anew(48000);
    EXPECT_EQ(bytesOf(anew.Render(*same.p, 150, 80)), before);
  }
  // Feldspan's edited bits are part of what it shows: a gesture that leaves the untouched
  // crossover at its 20 Hz makes it split there instead of at 0 Hz.
  hosted legacy(feldspanZIP);
  inlineDisplay display(48000);
  const std::vector<uint8_t> untouched = bytesOf(display.Render(*legacy.p, 150, 80));
  legacy.p->markEdited(frequencyID);
  EXPECT_NE(bytesOf(display.Render(*legacy.p, 150, 80)), untouched);
  EXPECT_EQ(display.Paints(), 2u);
}

// As wide as offered, two fifths as high unless the host allows less; none where nothing would
// read. A new size paints again.
TEST(InlineDisplay, HonoursTheSizeAskedFor) {
  struct row {
    uint32_t maxWidth, maxHeight;
    int width, height;  // 0: no picture
  };
  hosted live(archiveEditor);
  inlineDisplay display(48000);
  uint64_t paints = 0;
  for (const row& r : {row{150, 80, 150, 60}, row{150, 40, 150, 40}, row{300, 300, 300, 120}, row{5000, 300, 1024, 300},
                       row{5000, 5000, 1024, 410}, row{20, 8, 20, 8}, row{150, 8, 150, 8}, row{19, 80, 0, 0},
                       row{100, 7, 0, 0}, row{0, 0, 0, 0}, row{150, 80, 150, 60}}) {
    SCOPED_TRACE(testing::Message() << r.maxWidth << " x " << r.maxHeight);
    const inlinePicture pic = display.Render(*live.p, r.maxWidth, r.maxHeight);
    EXPECT_EQ(pic.width, r.width);
    EXPECT_EQ(pic.height, r.height);
    if (r.width == 0) {
      EXPECT_EQ(pic.data, nullptr);
      EXPECT_EQ(display.Paints(), paints);
      continue;
    }
    EXPECT_NE(pic.data, nullptr);
    EXPECT_EQ(pic.stride, 4 * r.width);
    EXPECT_EQ(display.Paints(), ++paints);
  }
}

// A host that shows the display in two places asks for two sizes in turn: each keeps its
// picture, and what each shows is what a display asked for that size alone would show.
TEST(InlineDisplay, KeepsAPictureForEachOfTwoSizes) {
  hosted live(archiveEditor);
  inlineDisplay display(48000);
  const std::pair<uint32_t, uint32_t> strip{150, 80}, window{400, 300}, third{100, 40};
  auto render = [&](std::pair<uint32_t, uint32_t> size) { return bytesOf(display.Render(*live.p, size.first, size.second)); };
  auto alone = [&](std::pair<uint32_t, uint32_t> size) {
    inlineDisplay own(48000);
    return bytesOf(own.Render(*live.p, size.first, size.second));
  };
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(render(strip), alone(strip));
    EXPECT_EQ(render(window), alone(window));
  }
  EXPECT_EQ(display.Paints(), 2u);
  live.set(frequencyID, 250);
  EXPECT_EQ(render(strip), alone(strip));
  EXPECT_EQ(render(window), alone(window));
  live.set(highDriveID, 80);
  EXPECT_EQ(render(window), alone(window));
  EXPECT_EQ(render(strip), alone(strip));
  EXPECT_EQ(display.Paints(), 6u);
  // A third size takes the place of the one asked for longest ago.
  EXPECT_EQ(render(third), alone(third));
  EXPECT_EQ(render(strip), alone(strip));
  EXPECT_EQ(display.Paints(), 7u);
  EXPECT_EQ(render(window), alone(window));
  EXPECT_EQ(display.Paints(), 8u);
}

// Native-endian 0xAARRGGBB, premultiplied: the card's paper colour reads B, G, R, A where it is
// opaque, and the same colour scaled by its coverage at the rounded corners.
TEST(InlineDisplay, PaintsPremultipliedARGB32) {
  const nuvrel::raster::Color paper = chart::paperColour;
  const uint8_t straight[3] = {paper.R, paper.G, paper.B};
  for (auto [w, h] : {std::pair{150u, 60u}, std::pair{64u, 20u}, std::pair{400u, 160u}}) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    hosted live(feldspanZIP);
    live.set(lowDriveID, 70);
    inlineDisplay display(44100);
    const inlinePicture pic = display.Render(*live.p, w, h);
    ASSERT_NE(pic.data, nullptr);
    auto px = [&](int x, int y) { return pic.data + size_t(y) * size_t(pic.stride) + 4 * size_t(x); };
    int partial = 0;
    for (int y = 0; y < pic.height; y++) {
      for (int x = 0; x < pic.width; x++) {
        const uint8_t* p = px(x, y);
        ASSERT_LE(std::max({p[0], p[1], p[2]}), p[3]) << x << ", " << y;
        const bool corner = (x < 8 || x >= pic.width - 8) && (y < 8 || y >= pic.height - 8);
        if (corner && p[3] < 255) {
          for (int c = 0; c < 3; c++) EXPECT_EQ(p[2 - c], (straight[c] * p[3] + 127) / 255) << x << ", " << y;
          partial += p[3] > 0;
        }
      }
    }
    EXPECT_GT(partial, 0);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{pic.width - 1, 0}, std::pair{0, pic.height - 1},
                        std::pair{pic.width - 1, pic.height - 1}}) {
      EXPECT_LT(px(x, y)[3], 128) << x << ", " << y;
    }
    EXPECT_EQ(std::vector<uint8_t>(px(pic.width / 2, 0), px(pic.width / 2, 0) + 4),
              (std::vector<uint8_t>{paper.B, paper.G, paper.R, 255}));
  }
}

// The picture is made while the audio runs, from the same processor: the live one's filters,
// glide and values must come out of it as they went in. A twin that is never drawn plays on
// bit for bit the same.
TEST(InlineDisplay, LeavesTheLiveProcessorAlone) {
  for (int edition : {archiveEditor, retainedHostControls, feldspanZIP}) {
    SCOPED_TRACE(testing::Message() << "edition " << edition);
    hosted drawn(edition, 44100), twin(edition, 44100);
    const stereo in = noise(16 * hosted::blockSize, 7, 0.8f);
    stereo outDrawn, outTwin;
    for (hosted* h : {&drawn, &twin}) {
      h->set(frequencyID, 2000);
      h->set(orderID, 6);
      h->set(lowDriveID, 40);
      h->run(in, h == &drawn ? outDrawn : outTwin);
      // A jump of several octaves: the cuts glide there over the next blocks.
      h->set(frequencyID, 150);
      h->run(stereo{std::vector<float>(in[0].begin(), in[0].begin() + 3 * hosted::blockSize),
                    std::vector<float>(in[1].begin(), in[1].begin() + 3 * hosted::blockSize)},
             h == &drawn ? outDrawn : outTwin);
    }
    ASSERT_TRUE(drawn.p->gliding);
    inlineDisplay display(48000);  // a rate of its own too: the measurement sets up for it
    ASSERT_NE(display.Render(*drawn.p, 150, 60).data, nullptr);
    drawn.set(highDriveID, 75);
    twin.set(highDriveID, 75);
    ASSERT_NE(display.Render(*drawn.p, 300, 120).data, nullptr);
    EXPECT_EQ(display.Paints(), 2u);
    drawn.run(in, outDrawn);
    twin.run(in, outTwin);
    ASSERT_EQ(outDrawn[0].size(), outTwin[0].size());
    EXPECT_EQ(firstDifference(outDrawn, outTwin), outTwin[0].size());
    EXPECT_EQ(shownValuesOf(*drawn.p), shownValuesOf(*twin.p));
  }
}

// The audio thread's half: a flag's worth of work per call, telling the host once per change
// and no more often than its rate allows, the last change of a burst included.
TEST(RedrawCue, TellsOfChangesAtMostAtItsRate) {
  struct step {
    const char* what;
    std::function<void(hosted&)> apply;  // none: nothing changes
    uint32_t frames;
    bool due;
  };
  const auto lowDrive = [](double v) { return [v](hosted& h) { h.set(lowDriveID, v); }; };
  const std::vector<step> steps = {
      {"nothing changed", nullptr, 256, false},
      {"still nothing", nullptr, 4096, false},
      {"a change after a while: at once", lowDrive(30), 256, true},
      {"another at once: too soon", lowDrive(40), 256, false},
      {"and another", lowDrive(50), 512, false},
      {"1024 frames since telling", nullptr, 256, false},
      {"1600 frames since: the latest", nullptr, 576, true},
      {"nothing left to tell", nullptr, 4096, false},
      {"the value it holds, written back", lowDrive(50), 256, false},
      {"the crossover", [](hosted& h) { h.set(frequencyID, 400); }, 1600, true},
      {"an edited bit alone", [](hosted& h) { h.p->markEdited(orderID); }, 1600, true},
  };
  hosted live(feldspanZIP, 48000);
  redrawCue cue(*live.p, 48000, 30);  // every 1600 frames at most
  for (const step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.apply) s.apply(live);
    testsupport::RealtimeGuard guard;
    const bool due = cue.Due(*live.p, s.frames);
    guard.Stop();
    EXPECT_EQ(due, s.due);
    EXPECT_EQ(guard.HeapCalls(), 0u);
    EXPECT_EQ(guard.Locks(), 0u);
  }
}

}  // namespace
}  // namespace tarnwick
