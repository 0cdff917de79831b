#pragma once
// One plug-in instance behind a component object: the processor, its process context and the
// host-facing operations the bridge forwards to it.
#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <span>
#include <vector>

#include "framework/errors/errors.h"
#include "framework/midi/midi.h"
#include "framework/plugin/contract.h"
#include "framework/process/context.h"
#include "framework/runtime/instance.h"
#include "vst3/abi/controller.h"
#include "vst3/abi/processor.h"
#include "vst3/wrapper/host_habits.h"

namespace nuvrel::plugin {

struct componentWrapper;

extern const Error errNilProcessData;  // "process: nil process data"
extern const Error errSampleSize;      // "process: host requested an unsupported sample size"

// The speaker bits of an audio bus, from its channel count only.
abi::SpeakerArrangement speakerArrangement(int32_t channels);
// Host velocity 0..1 to MIDI 0..127, halves away from zero.
uint8_t velocityToMIDI(float velocity);
std::optional<midi::Event> convertEvent(const abi::Event& e);

// The VST3 face of a runtime instance: every call translated between the binary interface's
// records and the instance's neutral ones.
class componentImpl {
 public:
  explicit componentImpl(std::unique_ptr<runtime::Instance> in);
  // An instance without factory programs around p (for processors that offer none).
  explicit componentImpl(std::unique_ptr<Processor> p);
  ~componentImpl();

  // Lifecycle, buses and setup.
  Error Initialize() { return rt->Initialize(); }
  Error Terminate() { return rt->Terminate(); }
  Error SetIOMode(int32_t mode);
  int32_t GetBusCount(int32_t mediaType, int32_t direction);
  Error GetBusInfo(int32_t mediaType, int32_t direction, int32_t index, abi::BusInfo* info);
  Error ActivateBus(int32_t mediaType, int32_t direction, int32_t index, bool state) {
    return rt->ActivateBus(mediaType, direction, index, state);
  }
  Error SetActive(bool state) { return rt->SetActive(state); }
  Error SetBusArrangements(const abi::SpeakerArrangement* inputs, int32_t numIns,
                           const abi::SpeakerArrangement* outputs, int32_t numOuts);
  Error GetBusArrangement(int32_t direction, int32_t index, abi::SpeakerArrangement* out);
  Error CanProcessSampleSize(int32_t size);
  uint32_t GetLatencySamples();
  uint32_t GetTailSamples();
  // The VST3 process-context flags of what the processor reads.
  uint32_t GetProcessContextRequirements();
  Error SetupProcessing(const abi::ProcessSetup* setup);
  Error SetProcessing(bool state) { return rt->SetProcessing(state); }

  // The audio thread's one call.
  Error Process(abi::ProcessData* data);

  // Edit controller.
  int32_t GetParameterCount();
  Error GetParameterInfo(int32_t index, abi::ParameterInfo* info);
  Error GetParamStringByValue(uint32_t id, double normalized, abi::TChar* text);
  Error GetParamValueByString(uint32_t id, const abi::TChar* text, double* normalized);
  double NormalizedParamToPlain(uint32_t id, double normalized);
  double PlainParamToNormalized(uint32_t id, double plain);
  double GetParamNormalized(uint32_t id) { return rt->Parameter(id); }
  Error SetParamNormalized(uint32_t id, double value) { return rt->SetParameter(id, value); }

  // State.
  errors::Result<std::vector<uint8_t>> GetState() { return rt->SaveState(); }
  Error SetState(std::span<const uint8_t> bytes) { return rt->LoadState(bytes); }

  runtime::Instance& instance() { return *rt; }
  Processor& processor() { return rt->Processor(); }
  runtime::FactoryPrograms* programList() { return rt->Programs(); }
  process::Context* currentContext() { return rt->CurrentContext(); }

  componentWrapper* wrapper = nullptr;

 private:
  // What a block reports, into the host's output changes and events.
  struct hostReports final : runtime::BlockReports {
    abi::IParameterChanges* changes = nullptr;
    abi::IEventList* notes = nullptr;
    void ValueMoved(uint32_t id, int32_t offset, double normalized) override;
    void NoteSent(const midi::Event& e) override;
  };

  void collectInputEvents(runtime::Instance::Block& block, abi::IEventList* list);

  std::unique_ptr<runtime::Instance> rt;
  hostReports reports;
  abi::Event cEvent{};
};

// The instance's registered wrapper, which tells the host through its component handler.
struct componentWrapper final : runtime::HostNotices {
  std::unique_ptr<componentImpl> component;
  // The class that made the instance, which makes its editor too; none for bare processors.
  std::shared_ptr<Plugin> plugin;
  uint64_t id = 0;

  // Set once at initialize, before the host sets a handler.
  hostHabits habits;

  void ValuesChanged() override { notifyParamValuesChanged(); }
  void EditBegun(uint32_t paramID) override { notifyParamBeginEdit(paramID); }
  void EditPerformed(uint32_t paramID, double normalized) override { notifyParamPerformEdit(paramID, normalized); }
  void EditEnded(uint32_t paramID) override { notifyParamEndEdit(paramID); }
  Error MarkDirty() override { return markEditorDirty(); }
  void LatencyChanged() override { notifyLatencyChanged(); }
  void ProgramNamesChanged(int32_t listID) override { notifyProgramListChanged(listID); }

  void setComponentHandler(abi::IComponentHandler* handler);
  // A retained handler (release it after use), or none.
  abi::IComponentHandler* retainComponentHandler();
  void releaseComponentHandler();
  void notifyParamBeginEdit(uint32_t id);
  void notifyParamPerformEdit(uint32_t id, double normalized);
  void notifyParamEndEdit(uint32_t id);
  void notifyLatencyChanged();
  // The plug-in changed values itself; the host reads them all again, or for a host whose restart
  // cannot be told there, is told each value by an edit. Never from the audio thread.
  void notifyParamValuesChanged();
  void notifyProgramListChanged(int32_t listID);
  Error markEditorDirty();

 private:
  std::shared_mutex handlerMu;
  abi::IComponentHandler* componentHandler = nullptr;
};

// Builds an instance around a new processor of class cls and registers it; the handle, or an error
// when the instance cannot be assembled.
errors::Result<uint64_t> newInstance(std::unique_ptr<Processor> p, std::shared_ptr<Plugin> cls = nullptr);

}  // namespace nuvrel::plugin
