// The vector paths against the scalar one, bit for bit: outputs and the cuts' states.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "dsp/biquad/sections_test.h"
#include "framework/process/context.h"
#include "plugins/tarnwick/engine/activated_test.h"
#include "plugins/tarnwick/engine/effect_test.h"
#include "plugins/tarnwick/engine/processor.h"

namespace tarnwick {
namespace {

namespace process = nuvrel::process;
using nuvrel::biquad::testing::anyState;


constexpr audioPath vectorPaths[] = {audioPath::sse2, audioPath::avx2};

const char* nameOf(audioPath p) { return p == audioPath::scalar ? "scalar" : p == audioPath::sse2 ? "SSE2" : "AVX2"; }

// The first frame where two signals differ in any bit (NaN and the sign of zero count), or none.
std::string firstDifference(const stereo& a, const stereo& b) {
  for (size_t ch = 0; ch < 2; ch++) {
    if (a[ch].size() != b[ch].size()) return "lengths differ";
    for (size_t i = 0; i < a[ch].size(); i++) {
      if (std::bit_cast<uint32_t>(a[ch][i]) != std::bit_cast<uint32_t>(b[ch][i])) {
        return testing::PrintToString(a[ch][i]) + " vs " + testing::PrintToString(b[ch][i]) + " in channel " +
               std::to_string(ch) + " at frame " + std::to_string(i);
      }
    }
  }
  return "";
}

// Every state and coefficient of the eight cuts, as bits.
std::vector<uint64_t> cutBits(const processor& p) {
  std::vector<uint64_t> bits;
  auto add = [&bits](const auto& cut) {
    for (const auto& s : cut.Sections()) {
      for (double v : {s.State()[0], s.State()[1], s.C.B0, s.C.B1, s.C.B2, s.C.A1, s.C.A2})
        bits.push_back(std::bit_cast<uint64_t>(v));
    }
  };
  for (size_t ch = 0; ch < 2; ch++) {
    for (size_t stage = 0; stage < 2; stage++) {
      if (p.ed.cuts == cutKind::legacyButterworth) {
        add(p.legacyChannels[ch].low[stage]);
        add(p.legacyChannels[ch].high[stage]);
      } else {
        add(p.channels[ch].low[stage]);
        add(p.channels[ch].high[stage]);
      }
    }
  }
  return bits;
}

// ---------------------------------------------------------------------------------------------
// Kernels on their own: every order, including those the controls never reach.

// One processor whose cuts the test designs itself, run a piece at a time on one path.
struct kernelBench {
  explicit kernelBench(int edition, audioPath path)
      : p(std::make_unique<processor>(edition)), ctx(process::NewContext(1024, &p->GetParameters())) {
    EXPECT_FALSE(p->Initialize(48000, 1024));
    EXPECT_TRUE(p->usePath(path));
    vector = path != audioPath::scalar;
  }

  void piece(stereo& buffers, size_t begin, size_t end, processor::gains low, processor::gains high, double sign) {
    ctx->Input = {buffers[0], buffers[1]};
    ctx->Output = {buffers[0], buffers[1]};
    if (vector) {
      ASSERT_NE(p->kernel, nullptr);
      p->processLanes(*ctx, begin, end, low, high, sign);
    } else {
      p->processScalar(*ctx, begin, end, low, high, sign);
    }
  }

  std::unique_ptr<processor> p;
  std::unique_ptr<process::Context> ctx;
  bool vector = false;
};

TEST(Lanes, EveryOrderMatchesTheScalarCuts) {
  // Frequencies in the bass, the middle and the treble, and (for the main cut) at and above half
  // the rate, where the low cut passes and the high cut has a gain of 0.
  const double frequencies[] = {35, 1000, 15000, 24000, 30000};
  const stereo in = noise(700, 3, 0.9f);
  for (int edition = 0; edition < 3; edition++) {
    for (audioPath path : vectorPaths) {
      if (!runsOn(path)) continue;
      for (int order = 0; order <= maxLaneOrder; order++) {
        for (double f : frequencies) {
          SCOPED_TRACE(testing::Message()
                       << "edition " << edition << " " << nameOf(path) << " order " << order << " at " << f << " Hz");
          kernelBench scalar(edition, audioPath::scalar), lanes(edition, path);
          stereo want = in, got = in;
          const processor::gains low{0.7, 0.3}, high{0.2, 0.8};
          const double sign = order % 2 ? -1 : 1;
          size_t begin = 0;
          // Three designs at the order, each over pieces of a few lengths: the states carry over.
          for (double scale : {1.0, 1.3, 0.8}) {
            for (kernelBench* b : {&scalar, &lanes}) b->p->configure(order, f * scale);
            for (size_t length : {1, 31, 200}) {
              scalar.piece(want, begin, begin + length, low, high, sign);
              lanes.piece(got, begin, begin + length, low, high, sign);
              begin += length;
            }
          }
          EXPECT_EQ(firstDifference(got, want), "");
          EXPECT_EQ(cutBits(*lanes.p), cutBits(*scalar.p));
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Through ProcessAudio: redesigns, glides, order changes and changes between pieces of a block.

// A host's changes before a piece of a block.
struct piece {
  size_t frames;
  std::vector<std::pair<uint32_t, double>> changes;  // control, normalized value
  bool reset = false;                                // a deactivation and activation first
};

enum class buffers { separate, inPlace, crossed };

// A fresh instance of the edition on one path, run piece by piece as the bridge runs a block with
// sample-accurate changes: each piece a view of the block from its first frame.
struct pathRun : activated {
  pathRun(int edition, audioPath path, double rate) : activated(edition, rate, 4096) {
    EXPECT_TRUE(p->usePath(path));
  }

  // The output, with the input read through the buffers as given: crossed buffers write the left
  // output over the right input and the other way round.
  stereo run(const stereo& in, const std::vector<piece>& pieces, buffers mode) {
    stereo a = in;
    stereo out{std::vector<float>(in[0].size()), std::vector<float>(in[0].size())};
    size_t at = 0;
    for (const piece& pc : pieces) {
      if (pc.reset) {
        EXPECT_FALSE(owner->SetActive(false));
        EXPECT_FALSE(owner->SetActive(true));
      }
      for (auto [id, value] : pc.changes) hostSets(*owner, id, value, true);
      const size_t n = std::min(pc.frames, in[0].size() - at);
      auto view = [&](std::vector<float>& v) { return process::Channel(v).subspan(at, n); };
      if (mode == buffers::separate) {
        ctx->Input = {view(a[0]), view(a[1])};
        ctx->Output = {view(out[0]), view(out[1])};
      } else if (mode == buffers::inPlace) {
        ctx->Input = {view(a[0]), view(a[1])};
        ctx->Output = {view(a[0]), view(a[1])};
      } else {
        ctx->Input = {view(a[0]), view(a[1])};
        ctx->Output = {view(a[1]), view(a[0])};
      }
      ctx->SetNumSamples(int32_t(n));
      owner->ProcessAudio(*ctx);
      if (p->path != audioPath::scalar) {
        EXPECT_NE(p->kernel, nullptr) << "frame " << at;
      }
      at += n;
    }
    if (mode == buffers::inPlace) return a;
    if (mode == buffers::crossed) return {a[1], a[0]};
    return out;
  }
};

// Runs the script on the scalar path and on each vector path this CPU runs, in each buffer
// layout, and expects the same bits out and in every cut.
void expectEveryPathAlike(int edition, double rate, const stereo& in, const std::vector<piece>& pieces) {
  pathRun scalar(edition, audioPath::scalar, rate);
  const stereo want = scalar.run(in, pieces, buffers::separate);
  for (audioPath path : vectorPaths) {
    if (!runsOn(path)) continue;
    for (buffers mode : {buffers::separate, buffers::inPlace, buffers::crossed}) {
      SCOPED_TRACE(testing::Message() << nameOf(path) << " buffers " << int(mode));
      pathRun lanes(edition, path, rate);
      EXPECT_EQ(firstDifference(lanes.run(in, pieces, mode), want), "");
      EXPECT_EQ(cutBits(*lanes.p), cutBits(*scalar.p));
      EXPECT_EQ(lanes.p->frequency, scalar.p->frequency);
      EXPECT_EQ(lanes.p->order, scalar.p->order);
      EXPECT_EQ(lanes.p->gliding, scalar.p->gliding);
    }
  }
}

double orderValue(int order) { return double(order - minOrder) / (maxOrder - minOrder); }

// Every control touched first, so that the legacy edition runs what the script sets.
std::vector<piece> touched(int order, double frequency, double low, double high) {
  return {{0, {{orderID, orderValue(order)}, {frequencyID, frequency}, {lowDriveID, low}, {highDriveID, high}}}};
}

TEST(Lanes, ScriptsSoundAlikeOnEveryPath) {
  struct script {
    const char* name;
    double rate;
    std::vector<piece> (*make)(uint32_t seed);
  };
  const script scripts[] = {
      // A sweep one small step per piece: every piece redesigns at the same order, states kept.
      {"sweep", 48000,
       [](uint32_t) {
         std::vector<piece> s = touched(6, 0.2, 0.3, 0.6);
         for (int i = 0; i < 120; i++) s.push_back({37, {{frequencyID, 0.2 + 0.005 * i}}});
         return s;
       }},
      // Order changes, which clear the states, between sweeps.
      {"orders", 48000,
       [](uint32_t) {
         std::vector<piece> s = touched(2, 0.5, 0.5, 0.5);
         for (int order = minOrder; order <= maxOrder; order++) {
           s.push_back({100, {{orderID, orderValue(order)}}});
           s.push_back({64, {{frequencyID, 0.45 + 0.01 * order}}});
         }
         return s;
       }},
      // Jumps across the range, which glide a design per 32 frames, and a new order mid-glide.
      {"glides", 44100,
       [](uint32_t) {
         std::vector<piece> s = touched(8, 0.9, 0.2, 0.9);
         s.push_back({2000, {}});
         s.push_back({1500, {{frequencyID, 0.05}}});
         s.push_back({700, {{frequencyID, 1}}});
         s.push_back({300, {{orderID, orderValue(13)}}});
         s.push_back({800, {}});
         return s;
       }},
      // A host's reset in the middle of a glide, and one between two blocks of a sweep.
      {"resets", 48000,
       [](uint32_t) {
         std::vector<piece> s = touched(16, 0.95, 0.4, 0.7);
         s.push_back({1500, {}});
         s.push_back({600, {{frequencyID, 0.1}}});
         s.push_back({900, {}, true});
         s.push_back({400, {{frequencyID, 0.15}}});
         s.push_back({700, {{orderID, orderValue(3)}}, true});
         return s;
       }},
      // Any control, any value, before pieces of any length, at a rate where the top of the
      // range lies above half of it.
      {"random", 32000,
       [](uint32_t seed) {
         std::mt19937 gen(seed);
         std::uniform_real_distribution<double> u(0, 1);
         std::uniform_int_distribution<size_t> frames(0, 90);
         std::uniform_int_distribution<uint32_t> control(0, controlCount - 1);
         std::vector<piece> s = touched(5, 0.7, 0.4, 0.4);
         for (int i = 0; i < 150; i++) {
           piece pc{frames(gen), {}};
           for (size_t c = frames(gen) % 4; c > 0; c--) pc.changes.push_back({control(gen), u(gen)});
           s.push_back(pc);
         }
         return s;
       }},
  };
  for (int edition = 0; edition < 3; edition++) {
    for (const script& sc : scripts) {
      SCOPED_TRACE(testing::Message() << "edition " << edition << " " << sc.name);
      const std::vector<piece> pieces = sc.make(uint32_t(7 + edition));
      size_t total = 0;
      for (const piece& pc : pieces) total += pc.frames;
      expectEveryPathAlike(edition, sc.rate, noise(total, uint32_t(11 + edition), 0.8f), pieces);
    }
  }
  // An untouched legacy instance: its crossover at 0 Hz and order 10.
  expectEveryPathAlike(feldspanZIP, 48000, noise(3000, 5), {{1000, {}}, {2000, {{lowDriveID, 0.5}}}});
}

// Inputs the guards act on: a blow-up, a NaN, and values around the flush level and below.
TEST(Lanes, GuardsActPerLaneAsInTheScalarCuts) {
  constexpr size_t at = 300, total = 1200;
  struct input {
    const char* name;
    double rate;
    double frequency;  // from frame `at` on
    void (*shape)(stereo& s);
    // Which of the first stage's cuts (left low, left high, right low, right high) hold any
    // state right after frame `at`, or none to check.
    std::array<bool, 4> holding;
    bool check;
  };
  const input inputs[] = {
      // The left high cut of the first stage blows up alone: the low cut keeps it far below.
      {"spike", 48000, 0.5, [](stereo& s) { s[0][at] = 1e6f; }, {true, false, true, true}, true},
      // The left channel's cuts of the first stage see a NaN; the right channel's none.
      {"NaN",
       48000,
       0.5,
       [](stereo& s) { s[0][at] = std::numeric_limits<float>::quiet_NaN(); },
       {false, false, true, true},
       true},
      // Above half the rate the cuts pass (or stop) their input and keep the states of their
      // last design, until the left low cut passes a value above the guard's bound.
      {"spike above half the rate", 32000, 1, [](stereo& s) { s[0][at] = 2e4f; }, {false, true, true, true}, true},
      // Around 1e-30, where the guards flush, then denormals and zeros.
      {"tiny",
       48000,
       0.5,
       [](stereo& s) {
         for (auto& ch : s) {
           for (size_t i = 0; i < ch.size(); i++) {
             ch[i] = i < 600 ? ch[i] * 3e-30f : i < 900 ? ch[i] * 1e-41f : i % 3 == 0 ? ch[i] : 0.0f;
           }
         }
       },
       {},
       false},
  };
  for (int edition = 0; edition < 3; edition++) {
    for (const input& row : inputs) {
      // The legacy cuts have no bound at half the rate.
      if (edition == feldspanZIP && row.rate != 48000) continue;
      SCOPED_TRACE(testing::Message() << "edition " << edition << " " << row.name);
      stereo in = noise(total, 13, 0.5f);
      row.shape(in);
      std::vector<piece> pieces = touched(4, 0.3, 0.5, 0.5);
      pieces.push_back({at - 10, {}});
      pieces.push_back({11, {{frequencyID, row.frequency}}});
      const size_t upToFrame = at + 1;
      pieces.push_back({total - upToFrame, {}});
      expectEveryPathAlike(edition, row.rate, in, pieces);
      if (!row.check) continue;

      // The fixture does what it says: right after the frame, only the cuts it hit start over.
      pieces.pop_back();
      pathRun scalar(edition, audioPath::scalar, row.rate);
      scalar.run(in, pieces, buffers::separate);
      const processor& p = *scalar.p;
      for (size_t lane = 0; lane < laneCount; lane++) {
        const size_t ch = lane / 2;
        const bool high = lane % 2 != 0;
        const bool holds = p.ed.cuts == cutKind::legacyButterworth
                               ? anyState(high ? p.legacyChannels[ch].high[0] : p.legacyChannels[ch].low[0])
                               : anyState(high ? p.channels[ch].high[0] : p.channels[ch].low[0]);
        EXPECT_EQ(holds, row.holding[lane]) << "channel " << ch << (high ? " high" : " low");
      }
    }
  }
}

TEST(Lanes, DispatchPicksTheFastestPathTheCPURuns) {
  EXPECT_TRUE(runsOn(audioPath::scalar));
  EXPECT_TRUE(runsOn(audioPath::sse2));
  EXPECT_EQ(bestPath(), runsOn(audioPath::avx2) ? audioPath::avx2 : audioPath::sse2);
  for (int edition = 0; edition < 3; edition++) {
    SCOPED_TRACE(edition);
    pathRun run(edition, bestPath(), 48000);
    processor fresh(edition);
    EXPECT_EQ(fresh.path, bestPath());
    run.run(noise(64, 1), {{64, {}}}, buffers::separate);
    EXPECT_NE(run.p->kernel, nullptr);
    EXPECT_EQ(run.p->usePath(audioPath::avx2), runsOn(audioPath::avx2));
    ASSERT_TRUE(run.p->usePath(audioPath::scalar));
    EXPECT_EQ(run.p->kernel, nullptr);
  }
}

}  // namespace
}  // namespace tarnwick
