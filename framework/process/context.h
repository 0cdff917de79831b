#pragma once
// The record a processor's ProcessAudio receives for each block or sample-accurate chunk:
// audio channels, sample count, parameter changes, note events and the host transport.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "framework/bus/bus.h"
#include "framework/midi/midi.h"
#include "framework/param/param.h"

namespace nuvrel::process {

inline constexpr int minParameterChanges = 128;
inline constexpr int maxParameterChanges = 16384;

// A view of one channel's samples; the context never owns the audio.
using Channel = std::span<float>;

struct ParameterChange {
  uint32_t ParamID = 0;
  double Value = 0;  // normalized
  int32_t SampleOffset = 0;
  // The registered parameter of ParamID when the one who stored the change already knew it, so
  // that applying it needs no second lookup.
  param::Parameter* Target = nullptr;
};

// Each value is meaningful only when its flag is set; all zero without host transport.
struct TransportInfo {
  bool IsPlaying = false;
  bool IsRecording = false;
  bool IsCycling = false;
  double Tempo = 0;  // beats per minute
  int32_t TimeSigNumerator = 0;
  int32_t TimeSigDenominator = 0;
  // In quarter notes.
  double ProjectTimeMusic = 0;
  double BarPositionMusic = 0;
  double CycleStartMusic = 0;
  double CycleEndMusic = 0;
  int64_t ProjectTimeSamples = 0;
  int64_t ContinuousTimeSamples = 0;
  int32_t SamplesToNextClock = 0;
  bool HasTempo = false;
  bool HasTimeSignature = false;
  bool HasMusicalTime = false;
  bool HasBarPosition = false;
  bool HasCycle = false;
  bool HasContinuousTime = false;

  // 0 without a positive tempo.
  double GetSamplesPerBeat(double sampleRate) const;
};

// Which groups of TransportInfo a processor reads, so that hosts which ask can leave the rest
// out. A piece's musical and continuous time are shifted from the block's by the tempo and the
// playing state, which the bridge asks for on the processor's behalf.
enum TransportField : uint32_t {
  TransportState = 1u << 0,  // IsPlaying, IsRecording, IsCycling
  TransportTempo = 1u << 1,
  TransportTimeSignature = 1u << 2,
  TransportMusicalTime = 1u << 3,  // ProjectTimeMusic
  TransportBarPosition = 1u << 4,
  TransportCycle = 1u << 5,
  TransportContinuousTime = 1u << 6,
  TransportClock = 1u << 7,  // SamplesToNextClock
};

struct BusBuffers {
  // The same views that appear in Input or Output; empty when the bus is inactive or unmapped.
  std::vector<Channel> Channels;
  bus::Info BusInfo;
};

// Per-bus view of a context's channels.
struct MultiBusContext {
  std::vector<BusBuffers> InputBuses;   // one per audio input bus, in declaration order
  std::vector<BusBuffers> OutputBuses;  // likewise for outputs
};

struct Context {
  // Channels of all mapped buses, bus after bus.
  std::vector<Channel> Input;
  std::vector<Channel> Output;
  double SampleRate = 0;
  std::unique_ptr<MultiBusContext> Buses;
  TransportInfo Transport;

  // Everything a block needs is allocated here, so the per-block operations never allocate.
  Context(int32_t maxBlockSize, param::Registry* params);
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // n <= 0 counts as 0.
  void SetNumSamples(int32_t n) {
    numSamples = n > 0 ? n : 0;
    hasNumSamples = true;
  }
  // The set count, else the length of the first non-empty input channel, else of the first
  // output channel, else 0.
  int32_t NumSamples() const { return hasNumSamples ? numSamples : inferredNumSamples(); }
  bool HasNumSamples() const { return hasNumSamples; }
  // Zeroes every output channel over its full length.
  void Clear();

  // Appends while the store has room; a full store merges the change into the latest stored
  // change of the same ID, or drops it when there is none.
  void AddParameterChange(uint32_t id, double value, int32_t offset, param::Parameter* target = nullptr) {
    if (size_t(changeCount) < paramChanges.size()) {
      paramChanges[size_t(changeCount++)] = ParameterChange{id, value, offset, target};
    } else {
      mergeParameterChange(id, value, offset);
    }
  }
  std::span<const ParameterChange> GetParameterChanges() const {
    return std::span<const ParameterChange>(paramChanges.data(), size_t(changeCount));
  }
  bool HasParameterChanges() const { return changeCount > 0; }
  void ResetParameterChanges() {
    changeCount = 0;
    coalescedCount = 0;
    droppedCount = 0;
  }
  // Stable by SampleOffset: changes at one offset keep their arrival order.
  void SortParameterChanges();
  // The registered parameter a change is for, or none.
  param::Parameter* ParameterOf(const ParameterChange& change) const {
    if (change.Target) return change.Target;
    return params ? params->Get(change.ParamID) : nullptr;
  }
  int CoalescedParameterChanges() const { return coalescedCount; }
  int DroppedParameterChanges() const { return droppedCount; }
  int ParameterChangeCapacity() const { return int(paramChanges.size()); }

  void AddInputEvent(const midi::Event& e) { eventBuffer->AddInputEvent(e); }
  std::vector<midi::Event>& AppendInputEvents(std::vector<midi::Event>& list) const {
    return eventBuffer->AppendInputEvents(list);
  }
  void AddOutputEvent(const midi::Event& e) { eventBuffer->AddOutputEvent(e); }
  std::vector<midi::Event>& AppendOutputEvents(std::vector<midi::Event>& list) const {
    return eventBuffer->AppendOutputEvents(list);
  }
  void ClearInputEvents() { eventBuffer->ClearInput(); }
  void ClearOutputEvents() { eventBuffer->ClearOutput(); }
  void ClearAllEvents() { eventBuffer->ClearAll(); }
  void ReserveOutputEvents(int n) { eventBuffer->ReserveOutputEvents(n > 0 ? size_t(n) : 0); }
  midi::EventBuffer& Events() { return *eventBuffer; }

 private:
  int32_t inferredNumSamples() const;
  void mergeParameterChange(uint32_t id, double value, int32_t offset);

  int32_t numSamples = 0;
  bool hasNumSamples = false;
  param::Registry* params = nullptr;
  // Fixed length: its size is the capacity of the change store.
  std::vector<ParameterChange> paramChanges;
  // Merge room for the sort, as long as the store.
  std::vector<ParameterChange> sortScratch;
  int changeCount = 0;
  int coalescedCount = 0;
  int droppedCount = 0;
  std::unique_ptr<midi::EventBuffer> eventBuffer;
};

std::unique_ptr<Context> NewContext(int32_t maxBlockSize, param::Registry* params);

// Shares a change store of `capacity` entries among the queues of a block that brings more
// points than it holds. keep[i] comes in as queue i's point count and leaves as the number of
// points it keeps: every queue keeps all of its points up to one limit, as high as the store
// allows, so a densely modulated parameter gives up intermediate points before a sparse one
// loses any. With more queues than entries the first ones keep one point each, the rest none.
void ShareChangeStore(std::span<int32_t> keep, int32_t capacity);
// The index of the k-th of `kept` points a queue of n points keeps: spread evenly over the
// queue, the last one always among them.
inline int32_t KeptPoint(int32_t k, int32_t kept, int32_t n) {
  return kept >= n ? k : int32_t(int64_t(k + 1) * n / kept - 1);
}

}  // namespace nuvrel::process
