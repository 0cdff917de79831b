#pragma once
// One plug-in instance behind a component object: the processor, its process context and the
// host-facing operations the bridge forwards to it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <vector>

#include "bridge/abi/controller.h"
#include "bridge/abi/processor.h"
#include "pkg/errors/errors.h"
#include "pkg/framework/plugin/contract.h"
#include "pkg/framework/process/context.h"
#include "pkg/midi/midi.h"

namespace nuvrel::plugin {

struct componentWrapper;
struct factoryPrograms;

extern const Error errNilProcessData;   // "process: nil process data"
extern const Error errNoProcessConfig;  // "process: processing not set up"
extern const Error errSampleSize;       // "process: host requested an unsupported sample size"

// The speaker bits of an audio bus, from its channel count only.
abi::SpeakerArrangement speakerArrangement(int32_t channels);
// Host velocity 0..1 to MIDI 0..127, halves away from zero.
uint8_t velocityToMIDI(float velocity);
std::optional<midi::Event> convertEvent(const abi::Event& e);

class componentImpl {
 public:
  explicit componentImpl(std::unique_ptr<Processor> p);
  ~componentImpl();

  // Lifecycle, buses and setup.
  Error Initialize();
  Error Terminate();
  Error SetIOMode(int32_t mode);
  int32_t GetBusCount(int32_t mediaType, int32_t direction);
  Error GetBusInfo(int32_t mediaType, int32_t direction, int32_t index, abi::BusInfo* info);
  Error ActivateBus(int32_t mediaType, int32_t direction, int32_t index, bool state);
  Error SetActive(bool state);
  Error SetBusArrangements(const abi::SpeakerArrangement* inputs, int32_t numIns,
                           const abi::SpeakerArrangement* outputs, int32_t numOuts);
  Error GetBusArrangement(int32_t direction, int32_t index, abi::SpeakerArrangement* out);
  Error CanProcessSampleSize(int32_t size);
  uint32_t GetLatencySamples();
  uint32_t GetTailSamples();
  // The VST3 process-context flags of what the processor reads.
  uint32_t GetProcessContextRequirements();
  Error SetupProcessing(const abi::ProcessSetup* setup);
  Error SetProcessing(bool state);

  // The audio thread's one call.
  Error Process(abi::ProcessData* data);

  // Edit controller.
  int32_t GetParameterCount();
  Error GetParameterInfo(int32_t index, abi::ParameterInfo* info);
  Error GetParamStringByValue(uint32_t id, double normalized, abi::TChar* text);
  Error GetParamValueByString(uint32_t id, const abi::TChar* text, double* normalized);
  double NormalizedParamToPlain(uint32_t id, double normalized);
  double PlainParamToNormalized(uint32_t id, double plain);
  double GetParamNormalized(uint32_t id);
  Error SetParamNormalized(uint32_t id, double value);

  // State.
  errors::Result<std::vector<uint8_t>> GetState();
  Error SetState(std::span<const uint8_t> bytes);

  Processor& processor() { return *proc; }
  factoryPrograms* programList() { return programs.get(); }
  process::Context* currentContext() { return processCtx.load(std::memory_order_acquire); }
  double sampleRate() const;
  bool isProcessing() const { return processing.load(std::memory_order_acquire); }

  componentWrapper* wrapper = nullptr;
  std::unique_ptr<factoryPrograms> programs;

 private:
  friend struct componentWrapper;
  const bus::Configuration* busConfiguration();
  void publishContext(std::unique_ptr<process::Context> ctx);

  void mapAudioBuffers(process::Context& ctx, const abi::ProcessData& data);
  void collectParameterChanges(process::Context& ctx, abi::IParameterChanges* changes);
  // True when the host gave the point.
  bool collectPoint(process::Context& ctx, abi::IParamValueQueue* queue, param::Parameter* target, int32_t index);
  // The last of the queue's points from `from` on that the host gives, if any.
  void collectLastReadable(process::Context& ctx, abi::IParamValueQueue* queue, param::Parameter* target,
                           int32_t points, int32_t from);
  void processSampleAccurate(process::Context& ctx, abi::ProcessData& data);
  void applyParameterChanges(process::Context& ctx, std::span<const process::ParameterChange> group,
                             abi::IParameterChanges* out);
  // Tells the host, through the block's output changes, what a program switch moved.
  void reportMoved(abi::IParameterChanges* out, int32_t offset);
  void processChunk(process::Context& ctx, abi::ProcessData& data, int32_t start, int32_t end);
  // Points every piece view at samples [start, end) of the block.
  void movePieceViews(int32_t start, int32_t end);
  void collectInputEvents(abi::IEventList* list);
  void publishInputEvents(process::Context& ctx, int32_t start, int32_t end);
  void sendOutputNotes(process::Context& ctx, abi::IEventList* list, int32_t chunkStart);

  std::unique_ptr<Processor> proc;
  // Looked up once: the audio thread needs it for every change.
  AutomationParameterProcessor* automation = nullptr;
  std::atomic<process::Context*> processCtx{nullptr};
  // Every context ever published stays owned here until no process call can still use it.
  std::vector<std::unique_ptr<process::Context>> contexts;
  std::atomic<int> inProcess{0};
  std::optional<bus::Configuration> busConfig;
  std::atomic<uint64_t> sampleRateBits{0};
  std::atomic<bool> processing{false};
  int32_t maxBlockSize = 8192;
  bool terminated = false;
  std::mutex mu;

  // The lists of views that the pieces of a sample-accurate block move along (the flat lists and
  // each bus's), and the first sample of each of their channels, list after list. Room for every
  // channel is given at setup.
  struct pieceList {
    std::vector<process::Channel>* list;
    size_t first;  // its first channel's place in pieceBases
    size_t count;
  };
  std::vector<pieceList> pieceLists;
  std::vector<float*> pieceBases;
  // The block's queues of known parameters and how many points each keeps; room for the
  // change store's capacity is given at setup.
  struct hostQueue {
    abi::IParamValueQueue* queue;
    param::Parameter* target;
    int32_t points;
  };
  std::vector<hostQueue> blockQueues;
  std::vector<int32_t> blockKeep;
  std::vector<midi::Event> blockEvents;
  std::vector<midi::Event> outputEvents;
  std::optional<bus::Info> noteOutputBus;
  int32_t cSampleOffset = 0;
  double cValue = 0;
  abi::Event cEvent{};
};

struct componentWrapper {
  std::unique_ptr<componentImpl> component;
  uint64_t id = 0;

  void setComponentHandler(abi::IComponentHandler* handler);
  // A retained handler (release it after use), or none.
  abi::IComponentHandler* retainComponentHandler();
  void releaseComponentHandler();
  void notifyParamBeginEdit(uint32_t id);
  void notifyParamPerformEdit(uint32_t id, double normalized);
  void notifyParamEndEdit(uint32_t id);
  void notifyLatencyChanged();
  // The plug-in changed values itself; the host reads them all again. Never from the audio thread.
  void notifyParamValuesChanged();
  void notifyProgramListChanged(int32_t listID);
  Error markEditorDirty();

 private:
  std::shared_mutex handlerMu;
  abi::IComponentHandler* componentHandler = nullptr;
};

// Builds an instance around a new processor and registers it; the handle, or an error when the
// instance cannot be assembled.
errors::Result<uint64_t> newInstance(std::unique_ptr<Processor> p);

}  // namespace nuvrel::plugin
