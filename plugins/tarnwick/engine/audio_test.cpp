#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <random>
#include <span>
#include <vector>

#include "dsp/biquad/sections_test.h"
#include "framework/process/context.h"
#include "framework/state/io.h"
#include "plugins/tarnwick/engine/activated_test.h"
#include "plugins/tarnwick/engine/effect_test.h"
#include "plugins/tarnwick/engine/glide.h"
#include "plugins/tarnwick/engine/processor.h"
#include "tests/support/alloc_counter.h"

namespace tarnwick {
namespace {

namespace linkwitzriley = nuvrel::linkwitzriley;
namespace legacybutterworth = nuvrel::legacybutterworth;
namespace state = nuvrel::state;


// Fed in fixed-size blocks as a host would, or in pieces of any size.
class harness : public activated {
 public:
  using activated::activated;

  void setPlain(uint32_t id, double plain) { p->controls[id]->SetPlain(plain); }

  stereo run(const stereo& in) {
    const size_t total = in[0].size();
    stereo out{std::vector<float>(total), std::vector<float>(total)};
    runRange(in, out, 0, total);
    return out;
  }

  // Frames begin .. end - 1 of in into the same frames of out, in blocks from begin on.
  void runRange(const stereo& in, stereo& out, size_t begin, size_t end, size_t blockSize = 0) {
    const size_t step = blockSize > 0 ? blockSize : size_t(block);
    for (size_t start = begin; start < end; start += step) {
      const size_t n = std::min(step, end - start);
      runBlock({std::span<const float>(in[0]).subspan(start, n), std::span<const float>(in[1]).subspan(start, n)},
               {std::span<float>(out[0]).subspan(start, n), std::span<float>(out[1]).subspan(start, n)});
    }
  }

  void runBlock(std::array<std::span<const float>, 2> in, std::array<std::span<float>, 2> out) {
    for (int ch = 0; ch < 2; ch++) {
      scratch[ch].assign(in[ch].begin(), in[ch].end());
    }
    ctx->Input = {scratch[0], scratch[1]};
    ctx->Output = {out[0], out[1]};
    ctx->SetNumSamples(int32_t(in[0].size()));
    owner->ProcessAudio(*ctx);
  }
};

// Feldspan's user has touched every control, so that its settings mean what they say.
void touchAll(harness& h) {
  for (uint32_t id = 0; id < controlCount; id++) h.p->markEdited(id);
}

TEST(Saturator, CurrentForm) {
  struct row {
    double x, y;
  };
  for (const row& r : {row{0.1, 0.07372032418757013}, row{0.5, 0.29979292309091965}, row{1, 0.7607916263968991},
                       row{2, 0.9821796746969005}, row{-1, -0.7607916263968991}, row{0, 0}}) {
    EXPECT_EQ(saturate(r.x), r.y) << r.x;
  }
}

TEST(Saturator, LegacyForm) {
  struct row {
    double x, y;
  };
  for (const row& r : {row{0.1, 0.1002839207649231}, row{0.5, 0.4627072513103485}, row{1, 0.7607915997505188},
                       row{2, 0.9647906422615051}, row{-2, -0.9647906422615051}, row{0, 0}}) {
    EXPECT_EQ(saturateLegacy(r.x), r.y) << r.x;
  }
}

TEST(Mix, DriveToGains) {
  struct row {
    double percent, dry, wet;
  };
  harness h(archiveEditor);
  for (const row& r : {row{10, 0.8999999761581421, 0.10000000149011612}, row{100, 0, 1}, row{0, 1, 0}}) {
    h.setPlain(lowDriveID, r.percent);
    processor::gains g = h.p->mix(lowDriveID, 0);
    EXPECT_EQ(g.dry, r.dry) << r.percent;
    EXPECT_EQ(g.wet, r.wet) << r.percent;
  }
}

TEST(Mix, UneditedLegacyBandIsSilent) {
  harness h(feldspanZIP);
  h.setPlain(highDriveID, 50);
  EXPECT_EQ(h.p->mix(highDriveID, 0).dry, 0);
  EXPECT_EQ(h.p->mix(highDriveID, 0).wet, 0);
  EXPECT_EQ(h.p->mix(highDriveID, 1u << highDriveID).wet, 0.5);
}

TEST(ProcessAudio, WrongLayoutIsSilent) {
  for (int edition = 0; edition < 3; edition++) {
    SCOPED_TRACE(edition);
    harness h(edition);
    std::vector<float> in(64, 0.5f), out1(64, 7), out2(64, 7);
    h.ctx->Input = {in};
    h.ctx->Output = {out1};
    h.ctx->SetNumSamples(64);
    h.owner->ProcessAudio(*h.ctx);
    EXPECT_EQ(out1, std::vector<float>(64, 0));

    std::fill(out1.begin(), out1.end(), 7);
    h.ctx->Input = {in, in};
    h.ctx->Output = {out1};
    h.owner->ProcessAudio(*h.ctx);
    EXPECT_EQ(out1, std::vector<float>(64, 0));

    h.ctx->Input = {in};
    h.ctx->Output = {out1, out2};
    std::fill(out1.begin(), out1.end(), 7);
    h.owner->ProcessAudio(*h.ctx);
    EXPECT_EQ(out1, std::vector<float>(64, 0));
    EXPECT_EQ(out2, std::vector<float>(64, 0));
  }
}

TEST(ProcessAudio, OrderRoundsHalvesToEven) {
  struct row {
    double plain;
    int order;
  };
  harness h(retainedHostControls);
  const stereo in = noise(32, 1);
  for (const row& r : {row{6.5, 6}, row{7.5, 8}, row{8.5, 8}, row{2.49, 2}, row{15.51, 16}}) {
    h.setPlain(orderID, r.plain);
    h.run(in);
    EXPECT_EQ(h.p->order, r.order) << r.plain;
  }
}

TEST(ProcessAudio, FrequencyIsRoundedToFloat) {
  harness h(archiveEditor);
  h.p->controls[frequencyID]->SetNormalized(0.5);
  h.run(noise(16, 2));
  EXPECT_EQ(h.p->frequency, double(float(632.1589091014727)));
}

TEST(ProcessAudio, RedesignsAtTheNewRateAfterInitialize) {
  harness h(retainedHostControls);
  h.run(noise(64, 3));
  ASSERT_FALSE(h.owner->Initialize(96000, 512));
  h.run(noise(64, 4));
  linkwitzriley::Cut want;
  want.Configure(1000, 96000, 2, true);
  const auto& got = h.p->channels[1].high[1].Sections()[0].C;
  const auto& w = want.Sections()[0].C;
  EXPECT_EQ(got.B0, w.B0);
  EXPECT_EQ(got.A1, w.A1);
  EXPECT_EQ(got.A2, w.A2);
}

TEST(ProcessAudio, InPlaceBuffersGiveTheSameResult) {
  for (int edition = 0; edition < 3; edition++) {
    SCOPED_TRACE(edition);
    harness a(edition), b(edition);
    for (harness* h : {&a, &b}) {
      hostSets(*h->p, frequencyID, 0.4);
      hostSets(*h->p, orderID, 0.3);
      hostSets(*h->p, lowDriveID, 0.4);
      hostSets(*h->p, highDriveID, 0.7);
    }
    const stereo in = noise(256, 5);
    const stereo want = a.run(in);
    stereo buf = in;
    b.ctx->Input = {buf[0], buf[1]};
    b.ctx->Output = {buf[0], buf[1]};
    b.ctx->SetNumSamples(256);
    b.owner->ProcessAudio(*b.ctx);
    EXPECT_EQ(buf, want);
  }
}

TEST(ProcessAudio, ChunksCarryTheFilterState) {
  const stereo in = noise(1000, 11);
  for (int edition = 0; edition < 3; edition++) {
    SCOPED_TRACE(edition);
    harness whole(edition, 48000, 1000), chunked(edition, 48000, 37);
    for (harness* h : {&whole, &chunked}) {
      hostSets(*h->p, frequencyID, 0.3);
      hostSets(*h->p, orderID, 0.5);
      hostSets(*h->p, highDriveID, 0.5);
    }
    EXPECT_EQ(chunked.run(in), whole.run(in));
  }
}

// Impulse response of the whole effect, then its magnitude at log-spaced frequencies.
TEST(ProcessAudio, BandsSumToAnAllPassAtZeroDrive) {
  const int orders[] = {2, 3, 8, 16};
  const double rates[] = {44100, 48000, 96000};
  for (int edition : {archiveEditor, retainedHostControls}) {
    for (double rate : rates) {
      for (int order : orders) {
        SCOPED_TRACE(testing::Message() << "edition " << edition << " rate " << rate << " order " << order);
        harness h(edition, rate, 512);
        h.setPlain(orderID, order);
        h.setPlain(lowDriveID, 0);
        h.setPlain(highDriveID, 0);
        const size_t n = 4096;
        stereo in{std::vector<float>(n), std::vector<float>(n)};
        in[0][0] = in[1][0] = 1;
        const stereo out = h.run(in);
        // The response must have died out, else the magnitudes below mean nothing.
        EXPECT_LT(std::fabs(out[0][n - 1]), 1e-6);
        for (double f = 20; f <= 20000; f *= 1.25) {
          std::complex<double> sum = 0;
          const double w = -2 * M_PI * f / rate;
          for (size_t i = 0; i < n; i++) sum += double(out[0][i]) * std::polar(1.0, w * double(i));
          EXPECT_NEAR(20 * std::log10(std::abs(sum)), 0, 0.01) << f << " Hz";
        }
      }
    }
  }
}

TEST(ProcessAudio, LowBandPassesDCHighBandBlocksIt) {
  for (int edition : {archiveEditor, retainedHostControls}) {
    SCOPED_TRACE(edition);
    const size_t n = 4800;
    const stereo dc{std::vector<float>(n, 0.5f), std::vector<float>(n, 0.5f)};
    // Only the high band saturates: if it carried DC the sum would not settle on the input.
    harness highDriven(edition);
    highDriven.setPlain(lowDriveID, 0);
    highDriven.setPlain(highDriveID, 100);
    EXPECT_NEAR(highDriven.run(dc)[0][n - 1], 0.5, 1e-6);
    // Only the low band saturates: the whole DC goes through the saturator.
    harness lowDriven(edition);
    lowDriven.setPlain(lowDriveID, 100);
    lowDriven.setPlain(highDriveID, 0);
    EXPECT_NEAR(lowDriven.run(dc)[1][n - 1], saturate(0.5), 1e-6);
  }
}

// The signal path built from bare cuts, redesigning every cut at once whenever the frequency or
// the order changes, as the effect did before large steps glided. Steps within an octave, and
// any step from silence, must still sound exactly like this.
class onceModel {
 public:
  onceModel(int edition, double rate) : edition(edition), rate(edition == feldspanZIP ? 44100 : rate) {}

  // Frames begin .. end - 1 of one block or chunk with the settings the processor read for it.
  void run(const stereo& in, stereo& out, size_t begin, size_t end, double f, int order, processor::gains lo,
           processor::gains hi) {
    if (f != frequency || order != designed) {
      for (int ch = 0; ch < 2; ch++) {
        for (int i = 0; i < 4; i++) {
          if (edition == feldspanZIP) {
            legacy[ch][i].Configure(f, rate, order, i >= 2);
          } else {
            cuts[ch][i].Configure(f, rate, order, i >= 2);
          }
        }
      }
      frequency = f;
      designed = order;
    }
    const double sign = order % 2 ? -1 : 1;
    for (int ch = 0; ch < 2; ch++) {
      auto& c = cuts[ch];
      auto& l = legacy[ch];
      for (size_t n = begin; n < end; n++) {
        const double x = in[ch][n];
        if (edition == feldspanZIP) {
          const double lo0 = l[1].ProcessSample64(l[0].ProcessSample64(x));
          const double hi0 = sign * l[3].ProcessSample64(l[2].ProcessSample64(x));
          out[ch][n] =
              float(((lo0 * lo.dry + saturateLegacy(lo0 * lo.wet)) + hi.dry * hi0) + saturateLegacy(hi0 * hi.wet));
          continue;
        }
        const bool roundBands = edition == archiveEditor;
        double a = c[0].Process(x), b = c[2].Process(x);
        if (roundBands) a = double(float(a)), b = double(float(b));
        double lo0 = c[1].Process(a), hi0 = c[3].Process(sign * b);
        if (roundBands) lo0 = double(float(lo0)), hi0 = double(float(hi0));
        out[ch][n] = float(((lo0 * lo.dry + saturate(lo0 * lo.wet)) + hi0 * hi.dry) + saturate(hi0 * hi.wet));
      }
    }
  }

 private:
  int edition;
  double rate;
  double frequency = -1;
  int designed = -1;
  std::array<std::array<linkwitzriley::Cut, 4>, 2> cuts{};
  std::array<std::array<legacybutterworth::LegacyCut, 4>, 2> legacy{};
};

stereo currentModel(const stereo& in, bool roundBands, double f, int order, double rate, processor::gains lo,
                    processor::gains hi) {
  stereo out = in;
  onceModel(roundBands ? archiveEditor : retainedHostControls, rate).run(in, out, 0, in[0].size(), f, order, lo, hi);
  return out;
}

stereo legacyModel(const stereo& in, double f, int order, processor::gains lo, processor::gains hi) {
  stereo out = in;
  onceModel(feldspanZIP, 44100).run(in, out, 0, in[0].size(), f, order, lo, hi);
  return out;
}

TEST(ProcessAudio, EditionsDifferOnlyByBandRounding) {
  const stereo in = noise(2048, 6, 0.8f);
  for (int order : {3, 4}) {
    SCOPED_TRACE(order);
    stereo got[2];
    for (int edition : {archiveEditor, retainedHostControls}) {
      harness h(edition, 48000, 128);
      h.setPlain(frequencyID, 700);
      h.setPlain(orderID, order);
      h.setPlain(lowDriveID, 35);
      h.setPlain(highDriveID, 80);
      got[edition] = h.run(in);
      const double f = double(float(h.p->controls[frequencyID]->GetPlain()));
      EXPECT_EQ(got[edition], currentModel(in, edition == archiveEditor, f, order, 48000,
                                           h.p->mix(lowDriveID, 0), h.p->mix(highDriveID, 0)));
    }
    EXPECT_NE(got[0], got[1]);
    double worst = 0;
    for (int ch = 0; ch < 2; ch++) {
      for (size_t i = 0; i < in[ch].size(); i++) {
        worst = std::max(worst, double(std::fabs(got[0][ch][i] - got[1][ch][i])));
      }
    }
    EXPECT_LT(worst, 1e-5);
  }
}

TEST(ProcessAudio, LegacyPathMatchesItsModel) {
  const stereo in = noise(2048, 7, 0.8f);
  for (int order : {3, 4}) {
    SCOPED_TRACE(order);
    harness h(feldspanZIP, 96000, 128);
    hostSets(*h.p, frequencyID, 0.6);
    hostSets(*h.p, orderID, double(order - 2) / 14);
    hostSets(*h.p, lowDriveID, 0.35);
    hostSets(*h.p, highDriveID, 0.8);
    ASSERT_EQ(h.p->Edited(), 15u);
    const stereo got = h.run(in);
    EXPECT_EQ(h.p->order, order);
    const double f = double(float(h.p->controls[frequencyID]->GetPlain()));
    EXPECT_EQ(got, legacyModel(in, f, order, h.p->mix(lowDriveID, 15), h.p->mix(highDriveID, 15)));
  }
}

TEST(ProcessAudio, FreshLegacyInstancePassesItsInput) {
  harness h(feldspanZIP, 48000, 100);
  const stereo ones{std::vector<float>(300, 1.0f), std::vector<float>(300, 1.0f)};
  EXPECT_EQ(h.run(ones), ones);
  EXPECT_EQ(h.p->frequency, 0);
  EXPECT_EQ(h.p->order, legacyOrder);
  const stereo in = noise(300, 8);
  EXPECT_EQ(h.run(in), in);

  // Touching the frequency makes the stored 20 Hz count; the order stays at 10 until touched.
  h.p->markEdited(frequencyID);
  h.run(in);
  EXPECT_EQ(h.p->frequency, 20);
  EXPECT_EQ(h.p->order, legacyOrder);
}

TEST(ProcessAudio, LegacyBandsAreSilentAfterClearingEditedBits) {
  harness h(feldspanZIP);
  const std::array<uint8_t, 2> block{1, 0};
  state::MemoryReader r(block);
  ASSERT_FALSE(h.p->LoadCustomState(r));
  const stereo in = noise(256, 9);
  const stereo out = h.run(in);
  EXPECT_EQ(out, (stereo{std::vector<float>(256), std::vector<float>(256)}));
  h.p->markEdited(highDriveID);
  EXPECT_EQ(h.run(in), in);
}

using nuvrel::biquad::testing::states;

// A host's reset (deactivate, activate) leaves nothing of the past in the audio: not the cuts'
// states, in either stage, nor a glide under way.
TEST(SetActive, ActivationStartsAsAFreshInstance) {
  const stereo in = noise(1024, 10);
  for (int edition = 0; edition < 3; edition++) {
    SCOPED_TRACE(edition);
    harness h(edition);
    touchAll(h);
    hostSets(*h.p, orderID, 0.5);
    hostSets(*h.p, frequencyID, 0.9);
    h.run(in);
    hostSets(*h.p, frequencyID, 0.1);
    h.run(in);
    ASSERT_TRUE(h.p->gliding);
    ASSERT_FALSE(h.owner->SetActive(false));
    ASSERT_FALSE(h.owner->SetActive(true));
    // The main thread leaves the audio state to the audio thread, which restarts it first thing.
    EXPECT_TRUE(h.p->gliding);
    h.runBlock({std::span<const float>(), std::span<const float>()}, {});
    EXPECT_FALSE(h.p->cutsHoldState());
    EXPECT_FALSE(h.p->gliding);

    harness fresh(edition);
    touchAll(fresh);
    for (uint32_t id = 0; id < controlCount; id++) {
      fresh.p->controls[id]->SetNormalized(h.p->controls[id]->GetNormalized());
    }
    EXPECT_EQ(h.run(in), fresh.run(in));
  }
}

// An empty block still reads the controls and redesigns, which isolates the redesign.
TEST(ProcessAudio, FrequencyChangeKeepsFilterStateOrderChangeClearsIt) {
  for (int edition = 0; edition < 3; edition++) {
    SCOPED_TRACE(edition);
    harness h(edition);
    hostSets(*h.p, frequencyID, 0.5);
    hostSets(*h.p, orderID, 0.5);
    h.run(noise(256, 12));
    const auto before = states(h.p->channels[0].high[1]);
    const auto legacyBefore = states(h.p->legacyChannels[0].high[1]);
    auto runEmpty = [&h] { h.runBlock({std::span<const float>(), std::span<const float>()}, {}); };
    hostSets(*h.p, frequencyID, 0.6);
    runEmpty();
    EXPECT_EQ(h.p->frequency, double(float(h.p->controls[frequencyID]->GetPlain())));
    EXPECT_EQ(states(h.p->channels[0].high[1]), before);
    EXPECT_EQ(states(h.p->legacyChannels[0].high[1]), legacyBefore);

    hostSets(*h.p, orderID, 0.25);
    runEmpty();
    EXPECT_EQ(h.p->order, 6);
    const std::vector<std::array<double, 2>> zero8(8, {0, 0}), zero16(16, {0, 0});
    if (edition == feldspanZIP) {
      EXPECT_EQ(states(h.p->legacyChannels[0].high[1]), zero8);
    } else {
      EXPECT_EQ(states(h.p->channels[0].high[1]), zero16);
    }
  }
}

TEST(ProcessAudio, AllocatesNothing) {
  for (int edition = 0; edition < 3; edition++) {
    SCOPED_TRACE(edition);
    harness h(edition, 48000, 256);
    std::vector<float> l(256, 0.25f), r(256, -0.25f);
    h.ctx->Input = {l, r};
    h.ctx->Output = {l, r};
    h.ctx->SetNumSamples(256);
    h.owner->ProcessAudio(*h.ctx);
    nuvrel::testsupport::AllocationGuard guard;
    for (int i = 0; i < 8; i++) {
      hostSets(*h.p, frequencyID, 0.1 * i, true);
      if (i % 3 == 0) hostSets(*h.p, orderID, 0.05 * i, true);
      h.owner->ProcessAudio(*h.ctx);
    }
    // Jumps across the range glide, one design per piece.
    for (int i = 0; i < 8; i++) {
      hostSets(*h.p, frequencyID, i % 2, true);
      h.owner->ProcessAudio(*h.ctx);
    }
    guard.Stop();
    EXPECT_EQ(guard.Allocations(), 0u);
    EXPECT_TRUE(h.p->gliding);
  }
}

// ---------------------------------------------------------------------------------------------
// Large frequency steps glide

struct tone {
  double hz, level;
};

// -6 dBFS: tones over noise, both channels the same tones in other phases.
stereo tonesOverNoise(size_t n, uint32_t seed, std::span<const tone> tones) {
  stereo s = noise(n, seed, 0.3f);
  double peak = 0;
  std::array<std::vector<double>, 2> mix{std::vector<double>(n), std::vector<double>(n)};
  for (int ch = 0; ch < 2; ch++) {
    for (size_t i = 0; i < n; i++) {
      double v = s[ch][i];
      for (size_t k = 0; k < tones.size(); k++) {
        v += tones[k].level * std::sin(2 * M_PI * tones[k].hz * double(i) / 48000 + ch + double(k));
      }
      mix[ch][i] = v;
      peak = std::max(peak, std::fabs(v));
    }
  }
  for (int ch = 0; ch < 2; ch++) {
    for (size_t i = 0; i < n; i++) s[ch][i] = float(0.5 * mix[ch][i] / peak);
  }
  return s;
}

// Sines from the bass to the treble, so that both bands carry signal wherever the crossover sits.
stereo noiseWithSines(size_t n, uint32_t seed) {
  const tone tones[] = {{55, 1}, {440, 0.7}, {3100, 0.5}, {9000, 0.3}};
  return tonesOverNoise(n, seed, tones);
}

// Over frames from .. to - 1, or to the end.
double peakOf(const stereo& s, size_t from = 0, size_t to = SIZE_MAX) {
  double peak = 0;
  for (const auto& ch : s) {
    for (size_t i = from; i < std::min(to, ch.size()); i++) peak = std::max(peak, double(std::fabs(ch[i])));
  }
  return peak;
}

// A fresh instance of the edition at order and frequency, both drives at 0 %, so that the output
// is the two bands' sum and shows any blast unsoftened.
std::unique_ptr<harness> crossover(int edition, int order, double frequency, double rate = 48000) {
  auto h = std::make_unique<harness>(edition, rate);
  touchAll(*h);
  h->set(orderID, order);
  h->set(frequencyID, frequency);
  h->set(lowDriveID, 0);
  h->set(highDriveID, 0);
  return h;
}

// Host automation one point per block or chunk, and whatever a host sets before the first audio,
// must sound exactly as the state-keeping redesign made them.
TEST(Glide, SweepsAndFirstSettingsStayExact) {
  struct Case {
    int edition;
    int order;
    double rate;
    int block;
  };
  const Case sweeps[] = {
      {archiveEditor, 16, 48000, 512}, {retainedHostControls, 3, 48000, 37}, {feldspanZIP, 10, 44100, 512},
      {archiveEditor, 8, 96000, 4096}, {feldspanZIP, 16, 48000, 4096},       {retainedHostControls, 2, 44100, 512},
  };
  for (const Case& c : sweeps) {
    SCOPED_TRACE(testing::Message() << "edition " << c.edition << " order " << c.order << " rate " << c.rate
                                    << " block " << c.block);
    // 20 Hz up to 20 kHz and back over 2 s, one point per block.
    const size_t total = size_t(2 * c.rate);
    const stereo in = noise(total, 13, 0.5f);
    harness h(c.edition, c.rate, c.block);
    touchAll(h);
    hostSets(*h.p, orderID, double(c.order - 2) / 14);
    hostSets(*h.p, lowDriveID, 0.3);
    hostSets(*h.p, highDriveID, 0.6);
    onceModel model(c.edition, c.rate);
    stereo got{std::vector<float>(total), std::vector<float>(total)}, want = got;
    for (size_t start = 0; start < total; start += size_t(c.block)) {
      const size_t end = std::min(total, start + size_t(c.block));
      const double t = double(start) / double(total);
      hostSets(*h.p, frequencyID, 1 - std::fabs(1 - 2 * t), true);
      h.runRange(in, got, start, end);
      const double f = roundToFloat(h.p->controls[frequencyID]->GetPlain());
      const uint32_t bits = h.p->Edited();
      model.run(in, want, start, end, f, c.order, h.p->mix(lowDriveID, bits), h.p->mix(highDriveID, bits));
    }
    EXPECT_EQ(got, want);
  }

  std::mt19937 gen(17);
  std::uniform_real_distribution<double> u(0, 1);
  for (int edition = 0; edition < 3; edition++) {
    for (int i = 0; i < 6; i++) {
      SCOPED_TRACE(testing::Message() << "edition " << edition << " settings " << i);
      harness h(edition, 48000, 256);
      touchAll(h);
      // The extremes first, then anything.
      const double f = i == 0 ? 1 : i == 1 ? 0 : u(gen), ord = i == 0 ? 1 : i == 1 ? 0 : u(gen);
      hostSets(*h.p, frequencyID, f);
      hostSets(*h.p, orderID, ord);
      hostSets(*h.p, lowDriveID, u(gen));
      hostSets(*h.p, highDriveID, u(gen));
      const stereo in = noise(2048, 19 + uint32_t(i), 0.5f);
      const uint32_t bits = h.p->Edited();
      stereo want = in;
      onceModel(edition, 48000)
          .run(in, want, 0, in[0].size(), roundToFloat(h.p->controls[frequencyID]->GetPlain()),
               int(std::nearbyint(roundToFloat(h.p->controls[orderID]->GetPlain()))), h.p->mix(lowDriveID, bits),
               h.p->mix(highDriveID, bits));
      EXPECT_EQ(h.run(in), want);
    }
  }
}

// The crossover at `from`, jumping to `to` at frame `at`, once its cuts are full of signal; the
// glide has ended by the end of the input.
stereo jumped(int edition, int order, double from, double to, size_t at, const stereo& in) {
  auto h = crossover(edition, order, from);
  stereo out{std::vector<float>(in[0].size()), std::vector<float>(in[0].size())};
  h->runRange(in, out, 0, at);
  h->set(frequencyID, to);
  h->runRange(in, out, at, in[0].size());
  EXPECT_EQ(h->p->frequency, roundToFloat(h->p->controls[frequencyID]->GetPlain()));
  return out;
}

// Before glides, these jumps rang at up to a hundred times the signal's level.
TEST(Glide, LargeJumpsStayNearTheLevelWithoutThem) {
  struct Jump {
    double from, to;
  };
  const Jump jumps[] = {{20000, 20}, {20, 20000}, {12000, 100}, {100, 5600},
                        {2500, 45},  {45, 2500},  {12000, 500}, {500, 12000}};
  // The glide to 20 Hz at order 16 takes 1.4 s.
  const size_t total = 81600;
  const stereo in = noiseWithSines(total, 23);
  for (int edition = 0; edition < 3; edition++) {
    for (int order = minOrder; order <= maxOrder; order++) {
      std::vector<std::pair<double, double>> steady;  // frequency, peak without a jump
      auto steadyPeak = [&](double f) {
        for (auto [g, peak] : steady)
          if (g == f) return peak;
        steady.emplace_back(f, peakOf(crossover(edition, order, f)->run(in)));
        return steady.back().second;
      };
      // Three jumps per order, so that each jump meets most orders in every edition.
      for (int i = 0; i < 3; i++) {
        const Jump& j = jumps[size_t(order + 3 * i + edition) % std::size(jumps)];
        const size_t at = 4800 + 1237 * size_t((order + i) % 5);
        SCOPED_TRACE(testing::Message() << "edition " << edition << " order " << order << " " << j.from << " Hz to "
                                        << j.to << " Hz at " << at);
        const stereo out = jumped(edition, order, j.from, j.to, at, in);
        EXPECT_LE(peakOf(out), 1.5 * std::max(steadyPeak(j.from), steadyPeak(j.to)));
      }
    }
  }

  // From the top of the range to its bottom at the highest order, where the crossover passes
  // every tone: the half second after the jump against the same half second at 20 Hz. Feldspan
  // came out at 1.42 times that level on the sines above and 1.62 times on a note with two
  // harmonics, Tarnwick at 1.41 and 1.58, while the glide moved the high cut's narrow poles half
  // their bandwidth per settling time.
  const tone note[] = {{110, 1}, {220, 0.5}, {330, 0.33}};
  const stereo signals[] = {in, tonesOverNoise(total, 7, note)};
  for (int edition = 0; edition < 3; edition++) {
    for (const stereo& s : signals) {
      const stereo steady = crossover(edition, maxOrder, 20)->run(s);
      for (size_t at = 4800; at < 14400; at += 1237) {
        SCOPED_TRACE(testing::Message() << "edition " << edition << " 20 kHz to 20 Hz at " << at);
        const stereo out = jumped(edition, maxOrder, 20000, 20, at, s);
        EXPECT_LE(peakOf(out, at, at + 24000), 1.5 * peakOf(steady, at, at + 24000));
      }
    }
  }
}

// Before glides, a new random frequency every block reached 35 to 69 times the input's peak.
TEST(Glide, AStormOfJumpsStaysBounded) {
  const size_t total = 48000;
  const stereo in = noiseWithSines(total, 29);
  const double inputPeak = peakOf(in);
  for (int edition = 0; edition < 3; edition++) {
    for (int order = minOrder; order <= maxOrder; order++) {
      SCOPED_TRACE(testing::Message() << "edition " << edition << " order " << order);
      auto h = crossover(edition, order, 1000);
      std::mt19937 gen(uint32_t(31 + order + 16 * edition));
      std::uniform_real_distribution<double> u(0, 1);
      stereo out{std::vector<float>(total), std::vector<float>(total)};
      for (size_t start = 0; start < total; start += 512) {
        hostSets(*h->p, frequencyID, u(gen), true);
        h->runRange(in, out, start, std::min(total, start + 512));
      }
      EXPECT_LE(peakOf(out), 2 * inputPeak);
    }
  }
}

// The pace of a glide: at most an octave per glidePiece samples, counted across blocks, so that the
// host's block sizes change nothing.
TEST(Glide, StepsAtMostAnOctavePerPieceWhateverTheBlocks) {
  const stereo in = noiseWithSines(48000, 37);
  const size_t at = 4800;
  stereo first;
  for (size_t block : {size_t(1), size_t(37), size_t(512)}) {
    SCOPED_TRACE(block);
    auto h = crossover(retainedHostControls, 16, 12000);
    stereo out{std::vector<float>(in[0].size()), std::vector<float>(in[0].size())};
    h->runRange(in, out, 0, at);
    h->set(frequencyID, 40);
    double last = h->p->frequency;
    std::vector<size_t> steps;
    for (size_t start = at; start < in[0].size(); start += block) {
      // Empty blocks take no step.
      h->runRange(in, out, start, start);
      EXPECT_EQ(h->p->frequency, last);
      h->runRange(in, out, start, std::min(in[0].size(), start + block));
      if (block == 1 && h->p->frequency != last) {
        steps.push_back(start);
        EXPECT_LE(last / h->p->frequency, 2);
        EXPECT_GT(last / h->p->frequency, 1);
      }
      last = h->p->frequency;
    }
    EXPECT_EQ(last, roundToFloat(h->p->controls[frequencyID]->GetPlain()));
    EXPECT_FALSE(h->p->gliding);
    if (block == 1) {
      // A glide, not a jump, and never two steps in one piece.
      EXPECT_GT(steps.size(), 20u);
      for (size_t i = 1; i < steps.size(); i++) EXPECT_GE(steps[i] - steps[i - 1], glidePiece);
      first = out;
    } else {
      EXPECT_EQ(out, first);
    }
  }
}

// Without state to release, or with the state cleared by an order change, a step is taken at once.
TEST(Glide, StepsWithNothingToReleaseAreTakenAtOnce) {
  for (int edition = 0; edition < 3; edition++) {
    SCOPED_TRACE(edition);
    const stereo silence{std::vector<float>(512), std::vector<float>(512)};
    auto quiet = crossover(edition, 8, 12000);
    quiet->run(silence);
    quiet->set(frequencyID, 40);
    quiet->run(silence);
    EXPECT_EQ(quiet->p->frequency, roundToFloat(quiet->p->controls[frequencyID]->GetPlain()));

    auto busy = crossover(edition, 8, 12000);
    busy->run(noiseWithSines(4800, 41));
    busy->set(frequencyID, 40);
    busy->run(noiseWithSines(512, 43));
    ASSERT_TRUE(busy->p->gliding);
    busy->set(orderID, 9);
    busy->run(noiseWithSines(1, 47));
    EXPECT_FALSE(busy->p->gliding);
    EXPECT_EQ(busy->p->order, 9);
    EXPECT_EQ(busy->p->frequency, roundToFloat(busy->p->controls[frequencyID]->GetPlain()));
  }
}

// A new sample rate moves a kept design relative to the rate as a jump would; edition 1 keeps its
// filter state through the host's new processing setup.
TEST(Glide, ANewSampleRateGlidesToo) {
  const stereo in = noiseWithSines(19200, 53);
  auto h = crossover(retainedHostControls, 16, 1000, 44100);
  stereo out{std::vector<float>(in[0].size()), std::vector<float>(in[0].size())};
  h->runRange(in, out, 0, 4800);
  ASSERT_FALSE(h->owner->Initialize(192000, 512));
  h->runRange(in, out, 4800, 5312);
  EXPECT_TRUE(h->p->gliding);
  h->runRange(in, out, 5312, in[0].size());
  EXPECT_FALSE(h->p->gliding);
  EXPECT_EQ(h->p->frequency, roundToFloat(h->p->controls[frequencyID]->GetPlain()));
  const double steady = std::max(peakOf(crossover(retainedHostControls, 16, 1000, 44100)->run(in)),
                                 peakOf(crossover(retainedHostControls, 16, 1000, 192000)->run(in)));
  EXPECT_LE(peakOf(out), 1.5 * steady);
}

// Loading an edit state that clears the frequency's bit moves the legacy crossover to 0 Hz, where
// the cuts' poles sit on z = 1: state carried there would grow without bound.
TEST(Glide, LegacyFrequencyZeroStartsFromSilence) {
  auto h = crossover(feldspanZIP, 10, 1000);
  const stereo in = noiseWithSines(9600, 59);
  stereo out{std::vector<float>(in[0].size()), std::vector<float>(in[0].size())};
  h->runRange(in, out, 0, 4800);
  const std::array<uint8_t, 2> block{stateVersion, 0b1100};
  state::MemoryReader r(block);
  ASSERT_FALSE(h->p->LoadCustomState(r));
  h->runRange(in, out, 4800, in[0].size());
  EXPECT_EQ(h->p->frequency, 0);
  // At 0 Hz the low band is silent and the high band the input itself.
  for (int ch = 0; ch < 2; ch++) {
    EXPECT_TRUE(std::equal(out[ch].begin() + 4800, out[ch].end(), in[ch].begin() + 4800)) << ch;
  }
}

}  // namespace
}  // namespace tarnwick
