#include "plugins/tarnwick/engine/curves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "framework/process/context.h"
#include "plugins/tarnwick/engine/activated_test.h"
#include "plugins/tarnwick/engine/effect_test.h"
#include "plugins/tarnwick/engine/processor.h"

namespace tarnwick {
namespace {

struct hosted : activated {
  hosted(int edition, double rate) : activated(edition, rate, 512) {}

  // The left output for the same signal on both channels.
  std::vector<float> run(const std::vector<float>& in) {
    std::vector<float> out(in.size()), right(in.size());
    for (size_t start = 0; start < in.size(); start += block) {
      const size_t n = std::min<size_t>(block, in.size() - start);
      scratch[0].assign(in.begin() + ptrdiff_t(start), in.begin() + ptrdiff_t(start + n));
      scratch[1] = scratch[0];
      ctx->Input = {scratch[0], scratch[1]};
      ctx->Output = {std::span<float>(out).subspan(start, n), std::span<float>(right).subspan(start, n)};
      ctx->SetNumSamples(int32_t(n));
      owner->ProcessAudio(*ctx);
    }
    EXPECT_EQ(out, right);
    return out;
  }
};

// The pictures measure each band apart, which the processor never outputs; with both drives at
// 0 the processor's output is their sum, so the measured bands must add up to it exactly.
TEST(MeasureBands, AddUpToTheAudioPathWithoutDrive) {
  struct row {
    int edition;
    std::optional<double> frequency;  // none: left untouched
    std::optional<double> order;
    double rate;
  };
  for (const row& r : {row{archiveEditor, 1000, 2, 48000}, row{archiveEditor, 97, 3, 96000},
                       row{retainedHostControls, 1500, 8, 44100}, row{retainedHostControls, 20000, 16, 32000},
                       row{feldspanZIP, 300, 6, 48000}, row{feldspanZIP, 5000, 5, 44100},
                       row{feldspanZIP, {}, {}, 48000}}) {
    SCOPED_TRACE(testing::Message() << r.edition << " " << r.frequency.value_or(-1) << " Hz, order "
                                    << r.order.value_or(-1) << ", " << r.rate << " Hz");
    hosted audio(r.edition, r.rate), measured(r.edition, r.rate);
    for (hosted* h : {&audio, &measured}) {
      if (r.frequency) h->set(frequencyID, *r.frequency);
      if (r.order) h->set(orderID, *r.order);
      h->set(lowDriveID, 0);
      h->set(highDriveID, 0);
    }
    constexpr size_t frames = 3000;
    std::vector<float> impulse(frames);
    impulse[0] = 1;
    const std::vector<float> out = audio.run(impulse);
    auto bands = measureBands(*measured.p, r.rate, frames);
    ASSERT_TRUE(bands.has_value());
    ASSERT_EQ(bands->low.size(), frames);
    size_t mismatches = 0;
    for (size_t i = 0; i < frames; i++) {
      if (float(bands->low[i] + bands->high[i]) != out[i] && mismatches++ < 3) {
        ADD_FAILURE() << "sample " << i << ": " << bands->low[i] << " + " << bands->high[i] << " != " << out[i];
      }
    }
    EXPECT_EQ(mismatches, 0u);
  }
}

TEST(MeasureBands, CrossoverAsApplied) {
  hosted legacy(feldspanZIP, 48000);
  ASSERT_TRUE(measureBands(*legacy.p, 48000, 1).has_value());
  crossoverSetting c = crossoverOf(*legacy.p);
  EXPECT_EQ(c.frequency, 0);
  EXPECT_EQ(c.order, legacyOrder);
  EXPECT_EQ(c.designRate, legacyRate);
  // Touching one crossover control in the editor, even leaving its 20 Hz, leaves the other at its
  // legacy meaning.
  legacy.p->markEdited(frequencyID);
  c = crossoverOf(*legacy.p);
  EXPECT_EQ(c.frequency, 20);
  EXPECT_EQ(c.order, legacyOrder);

  hosted current(archiveEditor, 48000);
  current.set(orderID, 7.4);
  ASSERT_TRUE(measureBands(*current.p, 96000, 1).has_value());
  c = crossoverOf(*current.p);
  EXPECT_EQ(c.frequency, 1000);
  EXPECT_EQ(c.order, 7);
  EXPECT_EQ(c.designRate, 96000);

  EXPECT_FALSE(measureBands(*current.p, 0, 16).has_value());
}

// A steady DC level passes the low band alone and a tone at half the rate the high band alone,
// so what the processor makes of each in the end is that band's transfer curve.
TEST(BandTransfer, IsWhatSteadyTonesGetThrough) {
  constexpr size_t frames = 24000;
  for (int edition : {archiveEditor, retainedHostControls, feldspanZIP}) {
    for (double x : {0.3, 0.9, 1.6}) {
      SCOPED_TRACE(testing::Message() << "edition " << edition << ", level " << x);
      hosted h(edition, 48000);
      h.set(frequencyID, 1000);
      h.set(orderID, 4);
      h.set(lowDriveID, 70);
      h.set(highDriveID, 25);
      std::vector<float> dc(frames, float(x)), nyquist(frames);
      for (size_t i = 0; i < frames; i++) nyquist[i] = float(i % 2 ? -x : x);
      const float low = h.run(dc).back();
      const float high = h.run(nyquist).back();
      EXPECT_NEAR(low, bandTransfer(*h.p, lowDriveID, float(x)), 1e-5);
      EXPECT_NEAR(std::fabs(high), bandTransfer(*h.p, highDriveID, float(x)), 1e-4);
    }
  }
  // Without drive a band passes unchanged; full drive leaves only the saturator.
  hosted h(archiveEditor, 48000);
  h.set(lowDriveID, 0);
  h.set(highDriveID, 100);
  EXPECT_EQ(bandTransfer(*h.p, lowDriveID, 0.7), 0.7);
  EXPECT_EQ(bandTransfer(*h.p, highDriveID, 0.7), saturate(0.7));
}

}  // namespace
}  // namespace tarnwick
