#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <vector>

#include "dsp/filter/biquad/sections_test.h"
#include "pkg/framework/process/context.h"
#include "pkg/framework/state/io.h"
#include "plugins/distortion/tarnwick/host_change_test.h"
#include "plugins/distortion/tarnwick/processor.h"
#include "tests/support/alloc_counter.h"

namespace tarnwick {
namespace {

namespace linkwitzriley = nuvrel::linkwitzriley;
namespace legacybutterworth = nuvrel::legacybutterworth;
namespace plugin = nuvrel::plugin;
namespace process = nuvrel::process;
namespace state = nuvrel::state;

using stereo = std::array<std::vector<float>, 2>;

// One processor with its own context, fed in fixed-size blocks as a host would.
class harness {
 public:
  explicit harness(int edition, double sampleRate = 48000, int block = 512)
      : owner(NewPlugin(edition)->CreateProcessor()), block(block) {
    if (auto* pp = dynamic_cast<programProcessor*>(owner.get())) {
      p = &pp->Inner();
    } else {
      p = dynamic_cast<processor*>(owner.get());
    }
    ctx = process::NewContext(block, &owner->GetParameters());
    EXPECT_FALSE(owner->Initialize(sampleRate, block));
    EXPECT_FALSE(owner->SetActive(true));
  }

  void setPlain(uint32_t id, double plain) { p->controls[id]->SetPlain(plain); }

  stereo run(const stereo& in) {
    const size_t total = in[0].size();
    stereo out{std::vector<float>(total), std::vector<float>(total)};
    for (size_t start = 0; start < total; start += size_t(block)) {
      const size_t n = std::min(size_t(block), total - start);
      runBlock({std::span<const float>(in[0]).subspan(start, n), std::span<const float>(in[1]).subspan(start, n)},
               {std::span<float>(out[0]).subspan(start, n), std::span<float>(out[1]).subspan(start, n)});
    }
    return out;
  }

  // The host's buffers are copied into scratch first so that input stays read-only.
  void runBlock(std::array<std::span<const float>, 2> in, std::array<std::span<float>, 2> out) {
    for (int ch = 0; ch < 2; ch++) {
      scratch[ch].assign(in[ch].begin(), in[ch].end());
    }
    ctx->Input = {scratch[0], scratch[1]};
    ctx->Output = {out[0], out[1]};
    ctx->SetNumSamples(int32_t(in[0].size()));
    owner->ProcessAudio(*ctx);
  }

  std::unique_ptr<plugin::Processor> owner;
  processor* p = nullptr;
  std::unique_ptr<process::Context> ctx;
  int block;
  std::array<std::vector<float>, 2> scratch;
};

stereo noise(size_t n, uint32_t seed, float amplitude = 1) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> d(-amplitude, amplitude);
  stereo s{std::vector<float>(n), std::vector<float>(n)};
  for (auto& ch : s)
    for (float& v : ch) v = d(gen);
  return s;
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

// The signal path of editions 0 and 1 built from bare cuts; roundBands is the only difference.
stereo currentModel(const stereo& in, bool roundBands, double f, int order, double rate, processor::gains lo,
                    processor::gains hi) {
  stereo out = in;
  const double sign = order % 2 ? -1 : 1;
  for (int ch = 0; ch < 2; ch++) {
    std::array<linkwitzriley::Cut, 4> c;
    for (int i = 0; i < 4; i++) c[i].Configure(f, rate, order, i >= 2);
    for (size_t n = 0; n < in[ch].size(); n++) {
      double a = c[0].Process(in[ch][n]), b = c[2].Process(in[ch][n]);
      if (roundBands) a = double(float(a)), b = double(float(b));
      double l = c[1].Process(a), h = c[3].Process(sign * b);
      if (roundBands) l = double(float(l)), h = double(float(h));
      out[ch][n] = float(((l * lo.dry + saturate(l * lo.wet)) + h * hi.dry) + saturate(h * hi.wet));
    }
  }
  return out;
}

stereo legacyModel(const stereo& in, double f, int order, processor::gains lo, processor::gains hi) {
  stereo out = in;
  const double sign = order % 2 ? -1 : 1;
  for (int ch = 0; ch < 2; ch++) {
    std::array<legacybutterworth::LegacyCut, 4> c;
    for (int i = 0; i < 4; i++) c[i].Configure(f, 44100, order, i >= 2);
    for (size_t n = 0; n < in[ch].size(); n++) {
      const double l = c[1].ProcessSample64(c[0].ProcessSample64(in[ch][n]));
      const double h = sign * c[3].ProcessSample64(c[2].ProcessSample64(in[ch][n]));
      out[ch][n] = float(((l * lo.dry + saturateLegacy(l * lo.wet)) + hi.dry * h) + saturateLegacy(h * hi.wet));
    }
  }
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

TEST(SetActive, OnlyEditionZeroRestartsItsSecondStages) {
  const stereo in = noise(256, 10);
  const std::vector<std::array<double, 2>> zero(linkwitzriley::sectionCount, {0, 0});
  for (int edition = 0; edition < 3; edition++) {
    SCOPED_TRACE(edition);
    harness h(edition);
    hostSets(*h.p, orderID, 0.5);
    hostSets(*h.p, frequencyID, 0.5);
    h.run(in);
    const auto stage0 = states(h.p->channels[0].low[0]);
    const auto stage1 = states(h.p->channels[1].high[1]);
    const auto legacy = states(h.p->legacyChannels[0].high[1]);
    ASSERT_FALSE(h.owner->SetActive(false));
    ASSERT_FALSE(h.owner->SetActive(true));
    EXPECT_EQ(states(h.p->channels[0].low[0]), stage0);
    EXPECT_EQ(states(h.p->legacyChannels[0].high[1]), legacy);
    if (edition == archiveEditor) {
      EXPECT_FALSE(h.p->configured);
      for (const auto& ch : h.p->channels) {
        for (const linkwitzriley::Cut* c : {&ch.low[1], &ch.high[1]}) {
          EXPECT_EQ(c->Order(), 0);
          EXPECT_EQ(c->Gain(), 0);
          EXPECT_EQ(states(*c), zero);
          EXPECT_EQ(c->Sections()[0].C.B0, 0);
        }
      }
      h.run(in);
      EXPECT_EQ(h.p->channels[0].low[1].Order(), 9);
    } else {
      EXPECT_EQ(states(h.p->channels[1].high[1]), stage1);
    }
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
    guard.Stop();
    EXPECT_EQ(guard.Allocations(), 0u);
  }
}

}  // namespace
}  // namespace tarnwick
