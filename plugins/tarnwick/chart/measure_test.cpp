#include "plugins/tarnwick/chart/measure.h"

#include <gtest/gtest.h>

#include <complex>
#include <numbers>
#include <optional>
#include <vector>

#include "plugins/tarnwick/engine/curves.h"
#include "plugins/tarnwick/engine/effect_test.h"
#include "plugins/tarnwick/engine/processor.h"

namespace tarnwick {
namespace {

// The scratch copy must carry everything a measurement depends on, Feldspan's edited bits
// included: what it measures is what the live processor itself would measure.
TEST(ScratchProcessor, MeasuresWhatTheLiveProcessorHolds) {
  struct row {
    int edition;
    std::optional<double> frequency;  // none: left untouched
    std::optional<double> order;
    double lowDrive, highDrive;
    bool touchFrequency;  // an editor gesture on the frequency that leaves its value
    double rate;
  };
  for (const row& r : {row{archiveEditor, 800, 7, 60, 90, false, 48000},
                       row{retainedHostControls, 250, 16, 0, 30, false, 44100},
                       row{feldspanZIP, {}, {}, 0, 0, false, 48000}, row{feldspanZIP, {}, 5, 0, 0, true, 96000},
                       row{feldspanZIP, 1500, {}, 100, 0, false, 44100}}) {
    SCOPED_TRACE(testing::Message() << "edition " << r.edition << ", " << r.frequency.value_or(-1) << " Hz, order "
                                    << r.order.value_or(-1) << " at " << r.rate);
    fresh live(r.edition);
    auto set = [&](uint32_t id, double plain) { hostSets(*live.p, id, live.p->controls[id]->Normalize(plain)); };
    if (r.frequency) set(frequencyID, *r.frequency);
    if (r.order) set(orderID, *r.order);
    if (r.lowDrive > 0) set(lowDriveID, r.lowDrive);
    if (r.highDrive > 0) set(highDriveID, r.highDrive);
    if (r.touchFrequency) live.p->markEdited(frequencyID);

    auto measured = measureCrossover(*live.p, r.rate);
    ASSERT_TRUE(measured) << measured.error().Text();
    scratchProcessor scratch(live.p->ed);
    scratch.Take(shownValuesOf(*live.p));
    for (double x : {-1.7, -0.2, 0.0, 0.4, 1.9}) {
      EXPECT_EQ(scratch.Transfer(lowDriveID, x), bandTransfer(*live.p, lowDriveID, x)) << x;
      EXPECT_EQ(scratch.Transfer(highDriveID, x), bandTransfer(*live.p, highDriveID, x)) << x;
    }

    // Measuring the live processor itself sets it up for the rate: done last.
    auto own = measureBands(*live.p, r.rate, measured->low.size());
    ASSERT_TRUE(own);
    const crossoverSetting c = crossoverOf(*live.p);
    EXPECT_EQ(measured->low, own->low);
    EXPECT_EQ(measured->high, own->high);
    EXPECT_EQ(measured->setHz, c.frequency);
    EXPECT_EQ(measured->order, c.order);
    EXPECT_EQ(measured->designRate, c.designRate);
    EXPECT_EQ(measured->splitHz, c.frequency * r.rate / c.designRate);
    ASSERT_EQ(measured->sum.size(), measured->low.size());
    EXPECT_EQ(measured->sum.back(), measured->low.back() + measured->high.back());
  }
}

// |H(f)| in dB by direct summation, one frequency and one response at a time.
double referenceDb(const std::vector<double>& h, double rate, double hz) {
  const std::complex<double> turn = std::polar(1.0, -2 * std::numbers::pi * hz / rate);
  std::complex<double> z = 1, sum = 0;
  for (size_t n = 0; n < h.size(); n++) {
    sum += h[n] * z;
    z *= turn;
    if ((n & 1023) == 1023) z /= std::abs(z);
  }
  return 20 * std::log10(std::max(std::abs(sum), 1e-12));
}

// The curves' levels are summed for several frequencies and all three responses in one pass:
// each must come out as its own summation would, whatever it is summed with.
TEST(CrossoverResponse, LevelsAreEachFrequencysOwn) {
  fresh live(archiveEditor);
  hostSets(*live.p, frequencyID, live.p->controls[frequencyID]->Normalize(90));
  hostSets(*live.p, orderID, live.p->controls[orderID]->Normalize(11));
  auto r = measureCrossover(*live.p, 44100);
  ASSERT_TRUE(r);
  ASSERT_GT(r->low.size(), 2048u);  // past a renormalization of the phasor or two
  const std::vector<double> hz{20, 61.5, 90, 91, 400, 2500, 12000, 22000};
  for (size_t count : {size_t(1), size_t(2), size_t(3), hz.size()}) {
    const std::vector<double> some(hz.begin(), hz.begin() + ptrdiff_t(count));
    const auto levels = r->LevelsDb(some);
    ASSERT_EQ(levels.size(), count);
    for (size_t i = 0; i < count; i++) {
      SCOPED_TRACE(testing::Message() << hz[i] << " Hz among " << count);
      EXPECT_EQ(levels[i].low, referenceDb(r->low, 44100, hz[i]));
      EXPECT_EQ(levels[i].high, referenceDb(r->high, 44100, hz[i]));
      EXPECT_EQ(levels[i].sum, referenceDb(r->sum, 44100, hz[i]));
    }
  }
  EXPECT_TRUE(r->LevelsDb({}).empty());
}

TEST(ScratchProcessor, RefusesRatesItCannotMeasureAt) {
  fresh live(archiveEditor);
  for (double rate : {0.0, 7999.0, 768001.0, -48000.0}) {
    auto r = measureCrossover(*live.p, rate);
    ASSERT_FALSE(r) << rate;
  }
  EXPECT_EQ(measureCrossover(*live.p, 1000).error().Text(), "the rate 1000 Hz is outside 8000..768000");
}

// What a picture depends on, read as the pictures read it.
TEST(ShownValues, ValuesAndTouchedBits) {
  fresh feldspan(feldspanZIP), current(archiveEditor);
  shownValues v = shownValuesOf(*feldspan.p);
  EXPECT_EQ(v.touched, initialLegacyEdited);
  hostSets(*feldspan.p, orderID, 0.25);
  v = shownValuesOf(*feldspan.p);
  EXPECT_EQ(v.touched, initialLegacyEdited | 1u << orderID);
  EXPECT_EQ(v.normalized[orderID], feldspan.p->controls[orderID]->GetNormalized());
  EXPECT_EQ(shownValuesOf(*current.p).touched, 0xfu);  // no edited bits: every control counts
}

}  // namespace
}  // namespace tarnwick
