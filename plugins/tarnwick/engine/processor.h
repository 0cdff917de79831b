#pragma once
// The effect's processor: four controls, a two-band crossover per channel, a saturator per band.
// The editions differ in where values are rounded to 32-bit float, so every expression here
// keeps its operation order; -ffp-contract=off keeps the compiler from fusing them.
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "dsp/legacybutterworth/legacy_cut.h"
#include "dsp/linkwitzriley/cut.h"
#include "framework/errors/errors.h"
#include "framework/param/param.h"
#include "framework/plugin/base.h"
#include "framework/plugin/contract.h"
#include "framework/process/context.h"
#include "framework/programbank/programbank.h"
#include "framework/state/io.h"
#include "plugins/tarnwick/engine/lanes.h"
#include "plugins/tarnwick/engine/saturator.h"
#include "plugins/tarnwick/engine/tarnwick.h"

namespace tarnwick {

inline constexpr double minFrequency = 20;
inline constexpr double maxFrequency = 20000;
inline constexpr double frequencyCurve = 1000;
inline constexpr int minOrder = 2;
inline constexpr int maxOrder = 16;
inline constexpr int legacyOrder = 10;
inline constexpr uint8_t stateVersion = 1;

// The program selector the bridge registers after the four controls (editions 0 and 1).
inline constexpr uint32_t programParameterID = 4;
inline constexpr int programCount = 3;

// A fresh edition 2 instance counts its two distortion controls as edited.
inline constexpr uint32_t initialLegacyEdited = editions[feldspanZIP].initialEdited;
inline constexpr double legacyRate = editions[feldspanZIP].designRate;

extern const nuvrel::errors::Error errInvalidEditState;  // "invalid Feldspan edit state"

// Edition 2's texts: "0" for an untouched control at its minimum, else 4 significant digits.
std::string legacyFrequencyText(double plain, uint32_t edited);
std::string legacyOrderText(double plain, uint32_t edited);

class processor : public nuvrel::framework::BaseProcessor,
                  public nuvrel::plugin::StatefulProcessor,
                  public nuvrel::plugin::ControllerParameterProcessor,
                  public nuvrel::plugin::AutomationParameterProcessor {
 public:
  explicit processor(const edition& e);
  explicit processor(int edition) : processor(editionOf(edition)) {}

  nuvrel::errors::Error Initialize(double sampleRate, int32_t maxBlockSize) override;
  // Activation starts the audio as on a fresh instance: hosts reset a plug-in by deactivating and
  // activating it, and expect the same input to give the same output afterwards.
  nuvrel::errors::Error SetActive(bool active) override;
  void ProcessAudio(nuvrel::process::Context& ctx) override;

  nuvrel::errors::Error LoadCustomState(nuvrel::state::Reader& r) override;
  nuvrel::errors::Error SaveCustomState(nuvrel::state::Writer& w) override;
  void ControllerParameterChanged(uint32_t id, double normalized, double previous) override {
    hostParameterChanged(id, normalized, previous);
  }
  void AutomationParameterChanged(uint32_t id, double normalized, double previous) override {
    hostParameterChanged(id, normalized, previous);
  }

  uint32_t Edited() const { return edited->load(std::memory_order_acquire); }

  struct cutPair {
    std::array<nuvrel::linkwitzriley::Cut, 2> low;  // stage 0, stage 1
    std::array<nuvrel::linkwitzriley::Cut, 2> high;
  };
  struct legacyCutPair {
    std::array<nuvrel::legacybutterworth::LegacyCut, 2> low;
    std::array<nuvrel::legacybutterworth::LegacyCut, 2> high;
  };

  const edition& ed;
  std::array<nuvrel::param::ParameterPtr, controlCount> controls;
  std::unique_ptr<nuvrel::programbank::Bank> bank;  // editions with programs
  // Shared with edition 2's text functions, which may outlive a borrowed reference.
  std::shared_ptr<std::atomic<uint32_t>> edited = std::make_shared<std::atomic<uint32_t>>(0);

  double rate = 48000;
  double frequency = 0;
  double designRate = 0;  // the rate `frequency` was designed at
  int order = 0;
  bool configured = false;
  bool gliding = false;  // `frequency` is a step of a glide that has not reached its target
  size_t settling = 0;   // samples left before the glide's next step
  std::array<cutPair, 2> channels{};
  std::array<legacyCutPair, 2> legacyChannels{};
  // The cuts' designs in lane layout and the kernel for them, renewed with every design; no
  // kernel runs the cuts one at a time.
  audioPath path = bestPath();
  std::array<laneStage, 2> laneDesign{};
  laneKernel kernel = nullptr;
  laneRun laneCall{};  // the cuts and design it runs; each piece adds its gains and frames

  // Runs the cuts on the path from the next frame on, if this CPU runs it. For tests, which hold
  // the vector paths to the scalar one.
  bool usePath(audioPath p);

  // Stores a host or editor value as the normalized image of a 32-bit float plain value. A value
  // that quantizes to the plain value the control already holds (a host writing back what it
  // saved) changes nothing: the control keeps its value and edition 2 its edited bits.
  void hostParameterChanged(uint32_t id, double normalized, double previous);
  // The 32-bit float plain value a host or editor value stands for.
  double quantizedPlain(uint32_t id, double normalized) const;
  // Edition 2: the user touched control id (the editor's gestures, whatever value they set).
  void markEdited(uint32_t id) const;
  // The crossover the cuts are designed for now: the controls' values, or for an untouched
  // legacy control the value it stands for.
  struct crossover {
    double frequency;
    int order;
  };
  crossover crossoverOf(double frequencyPlain, double orderPlain, uint32_t editedBits) const;
  crossover currentCrossover() const;
  // Back to a fresh instance's audio state: every cut silent and undesigned, no glide under way,
  // the design left to the next block.
  void restart();
  // An activation asked for a restart that the audio thread has not made yet.
  std::atomic<bool> restartDue{false};
  // Redesigns every cut unless the cached design already matches.
  void configure(int newOrder, double newFrequency);
  // Copies the cuts' designs into lane layout and picks the kernel for them.
  void planLanes();
  // The frequency to design next on the way to (newOrder, target): the target itself, or the
  // next step of a glide when the cuts hold state that a step that large would blast out.
  double nextFrequency(int newOrder, double target) const;
  bool cutsHoldState() const;
  struct gains {
    double dry;
    double wet;
  };
  gains mix(uint32_t id, uint32_t editedBits) const;
  gains mixOf(uint32_t id, double plain, uint32_t editedBits) const;
  // A control's plain value, for the audio thread: the last one it read while the normalized
  // value stays, since the frequency's curve costs an exponential per read.
  double audioPlain(uint32_t id);
  struct plainRead {
    bool valid;
    double normalized;
    double plain;
  };
  std::array<plainRead, controlCount> audioReads{};
  // Each runs the frames begin .. end - 1 of the context: the cuts one at a time (the reference
  // the lanes are held to), or four side by side with the kernel.
  void processScalar(nuvrel::process::Context& ctx, size_t begin, size_t end, gains low, gains high, double sign);
  void processLanes(nuvrel::process::Context& ctx, size_t begin, size_t end, gains low, gains high, double sign);
  template <bool roundBands>
  void processCurrent(nuvrel::process::Context& ctx, size_t begin, size_t end, gains low, gains high, double sign);
  void processLegacy(nuvrel::process::Context& ctx, size_t begin, size_t end, gains low, gains high, double sign);
};

// Editions 0 and 1: the processor plus the factory programs of its bank.
class programProcessor : public nuvrel::plugin::Processor,
                         public nuvrel::plugin::StatefulProcessor,
                         public nuvrel::plugin::ControllerParameterProcessor,
                         public nuvrel::plugin::AutomationParameterProcessor,
                         public nuvrel::plugin::FactoryProgramProvider {
 public:
  explicit programProcessor(std::unique_ptr<processor> p) : inner(std::move(p)) {}

  const nuvrel::bus::Configuration* GetBuses() override { return inner->GetBuses(); }
  int32_t GetLatencySamples() override { return inner->GetLatencySamples(); }
  nuvrel::param::Registry& GetParameters() override { return inner->GetParameters(); }
  int32_t GetTailSamples() override { return inner->GetTailSamples(); }
  nuvrel::errors::Error Initialize(double sampleRate, int32_t maxBlockSize) override {
    return inner->Initialize(sampleRate, maxBlockSize);
  }
  void ProcessAudio(nuvrel::process::Context& ctx) override { inner->ProcessAudio(ctx); }
  nuvrel::errors::Error SetActive(bool active) override { return inner->SetActive(active); }

  nuvrel::errors::Error LoadCustomState(nuvrel::state::Reader& r) override { return inner->LoadCustomState(r); }
  nuvrel::errors::Error SaveCustomState(nuvrel::state::Writer& w) override { return inner->SaveCustomState(w); }
  void ControllerParameterChanged(uint32_t id, double normalized, double previous) override {
    inner->ControllerParameterChanged(id, normalized, previous);
  }
  void AutomationParameterChanged(uint32_t id, double normalized, double previous) override {
    inner->AutomationParameterChanged(id, normalized, previous);
  }

  void ApplyFactoryProgram(int32_t index) override;
  nuvrel::plugin::FactoryProgramList FactoryPrograms() override;

  processor& Inner() { return *inner; }

 private:
  std::unique_ptr<processor> inner;
};

// One frame of one channel through both filter stages: the low band and the signed high band,
// rounded where the edition rounds. The audio path and the measured curves share them.
struct bandPair {
  double lo;
  double hi;
};

template <bool roundBands>
inline bandPair currentBands(processor::cutPair& cuts, double x, double sign) {
  double a = cuts.low[0].Process(x);
  double b = cuts.high[0].Process(x);
  if constexpr (roundBands) {
    a = roundToFloat(a);
    b = roundToFloat(b);
  }
  double lo = cuts.low[1].Process(a);
  double hi = cuts.high[1].Process(sign * b);
  if constexpr (roundBands) {
    lo = roundToFloat(lo);
    hi = roundToFloat(hi);
  }
  return {lo, hi};
}

// The legacy path signs its high band after the second stage.
inline bandPair legacyBands(processor::legacyCutPair& cuts, double x, double sign) {
  const double lo = cuts.low[1].ProcessSample64(cuts.low[0].ProcessSample64(x));
  const double hi = cuts.high[1].ProcessSample64(cuts.high[0].ProcessSample64(x));
  return {lo, hi * sign};
}

// The effect's own processor inside what CreateProcessor returned, programs or not.
inline processor& effectOf(nuvrel::plugin::Processor& p) {
  if (auto* programs = dynamic_cast<programProcessor*>(&p)) return programs->Inner();
  return dynamic_cast<processor&>(p);
}

}  // namespace tarnwick
