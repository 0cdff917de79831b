#pragma once
// One plug-in instance, whatever format hosts it: the processor with its parameters, the factory
// programs, the state bytes, processing setup and the fence between the main and audio threads,
// and the run of one block: its audio, its parameter changes cut into sample-accurate pieces,
// its notes. A format's wrapper only translates its host's calls into these and the instance's
// notices and reports back into its host's calls.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "framework/bus/bus.h"
#include "framework/errors/errors.h"
#include "framework/midi/midi.h"
#include "framework/plugin/contract.h"
#include "framework/process/context.h"
#include "framework/runtime/notices.h"
#include "framework/runtime/programs.h"

namespace nuvrel::runtime {

using errors::Error;

// What a block tells its host back. [audio thread]
class BlockReports {
 public:
  virtual ~BlockReports() = default;
  // False when the host has nowhere to take notes.
  bool TakesNotes = true;
  // A program switch moved parameter id to normalized at this sample of the block.
  virtual void ValueMoved(uint32_t id, int32_t offset, double normalized) = 0;
  // A note the processor sent; its Offset counts from the block's first sample.
  virtual void NoteSent(const midi::Event& e) = 0;
};

// Reads point `index` of the host queue behind `queue`; false when the host does not give it.
using PointReader = bool (*)(void* queue, int32_t index, int32_t* offset, double* value);

class Instance {
 public:
  // Builds the factory programs of a processor that offers them; fails on a broken list.
  static errors::Result<std::unique_ptr<Instance>> New(std::unique_ptr<plugin::Processor> p);
  explicit Instance(std::unique_ptr<plugin::Processor> p);
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  // [main thread] Once, before any host call: where notices go. Must outlive the instance.
  void SetNotices(HostNotices* n);

  plugin::Processor& Processor() { return *proc; }
  param::Registry& Parameters() { return proc->GetParameters(); }
  FactoryPrograms* Programs() { return programs.get(); }
  // The bus layout hosts see, with the activations they made; none without buses.
  const bus::Configuration* Buses();

  // Lifecycle. [main thread]
  Error Initialize();
  Error Terminate();
  Error ActivateBus(int32_t mediaType, int32_t direction, int32_t index, bool state);
  Error SetActive(bool state);
  Error SetupProcessing(double sampleRate, int32_t maxBlockSize);
  Error SetProcessing(bool state);
  double SampleRate() const;
  // The context process calls use now. [any thread]
  process::Context* CurrentContext() { return processCtx.load(std::memory_order_acquire); }

  // Parameters from the host's controls. [main thread]
  // A program parameter switches programs at once; a non-finite value is ignored; an unknown id
  // is ErrInvalidArgument.
  Error SetParameter(uint32_t id, double normalized);
  double Parameter(uint32_t id) { return Parameters().GetNormalized(id).first; }

  // An editor's gestures, told to the host. [UI thread]
  Error BeginEdit(uint32_t id);
  Error PerformEdit(uint32_t id, double normalized);
  Error EndEdit(uint32_t id);
  Error MarkDirty();

  // State. [main thread]
  errors::Result<std::vector<uint8_t>> SaveState();
  // The whole state: the processor's own block and every value; tells the host of a latency
  // change.
  Error LoadState(std::span<const uint8_t> bytes);
  // Only the parameter values of a state: a host that hands the same state to a separate
  // controller side gets nothing loaded, marked or told twice.
  Error LoadStateValues(std::span<const uint8_t> bytes);

  // The one block in flight on the audio thread, from construction to destruction: counted, so
  // that the main thread can tell when none is. Nothing here allocates, locks or logs.
  class Block {
   public:
    // `read` reads the points of the queues offered; none for hosts that hand over changes.
    Block(Instance& in, int32_t numSamples, PointReader read = nullptr);
    ~Block() { in_.inProcess.fetch_sub(1, std::memory_order_seq_cst); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    // False while processing is off: the block is ignored, and nothing else of it may be used.
    bool Processing() const { return processing_; }

    process::TransportInfo& Transport() { return ctx_->Transport; }
    // One host queue of parameter id's points; unknown parameters take no room.
    void OfferQueue(uint32_t id, int32_t points, void* queue);
    // One parameter change, for hosts without queues.
    void AddChange(uint32_t id, int32_t offset, double normalized);
    void AddNote(const midi::Event& e);
    // The host's channels of audio bus `index`: `count` pointers to the block's samples. A bus
    // the host leaves out, or hands over with another channel count or a missing channel, has
    // no channels in this block.
    void MapInput(int32_t index, float* const* channels, int32_t count);
    void MapOutput(int32_t index, float* const* channels, int32_t count);
    // Takes the offered points, applies a pending program switch, and runs the processor once or
    // once per piece between changes.
    void Run(BlockReports* reports);

   private:
    Instance& in_;
    PointReader read_;
    process::Context* ctx_ = nullptr;
    bool processing_ = false;
  };

 private:
  friend class Block;
  void publishContext(std::unique_ptr<process::Context> ctx);
  void sendNotices(HostNotices* n);

  // The audio thread's work; see block.cpp.
  void offerQueue(process::Context& ctx, PointReader read, uint32_t id, int32_t points, void* queue);
  void collectChanges(process::Context& ctx, PointReader read);
  bool collectPoint(process::Context& ctx, PointReader read, void* queue, param::Parameter* target, int32_t index);
  void collectLastReadable(process::Context& ctx, PointReader read, void* queue, param::Parameter* target,
                           int32_t points, int32_t from);
  void runPieces(process::Context& ctx, BlockReports* reports);
  void applyChanges(process::Context& ctx, std::span<const process::ParameterChange> group, BlockReports* reports);
  void reportMoved(BlockReports* reports, int32_t offset);
  void runPiece(process::Context& ctx, BlockReports* reports, int32_t start, int32_t end);
  void movePieceViews(int32_t start, int32_t end);
  void publishNotes(process::Context& ctx, int32_t start, int32_t end);
  void sendNotes(process::Context& ctx, BlockReports* reports, int32_t pieceStart);

  std::unique_ptr<plugin::Processor> proc;
  std::unique_ptr<FactoryPrograms> programs;
  HostNotices* notices = nullptr;
  // Looked up once: the audio thread needs them for every change.
  plugin::AutomationParameterProcessor* automation = nullptr;
  plugin::ControllerParameterProcessor* controllerHook = nullptr;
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
    void* queue;
    param::Parameter* target;
    int32_t points;
  };
  std::vector<hostQueue> blockQueues;
  // The block's audio as mapped so far: how many channels each flat list holds, and the block
  // each bus was last mapped in. The views stay in place from block to block, so a host that
  // hands over the same buses costs no list work; what a block leaves out is cleared at its run.
  uint64_t blockNumber = 0;
  size_t mappedInputs = 0;
  size_t mappedOutputs = 0;
  size_t inputChannels = 0;  // of every bus, active or not
  size_t outputChannels = 0;
  std::vector<uint64_t> inputBusBlock;
  std::vector<uint64_t> outputBusBlock;
  void finishMapping(process::Context& ctx);
  std::vector<int32_t> blockKeep;
  std::vector<midi::Event> blockNotes;
  std::vector<midi::Event> outputNotes;
  std::optional<bus::Info> noteOutputBus;
  int32_t cOffset = 0;
  double cValue = 0;
};

}  // namespace nuvrel::runtime
