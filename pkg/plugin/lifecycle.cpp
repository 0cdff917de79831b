// Initialization, buses, processing setup and activation.
#include <bit>
#include <new>

#include "pkg/plugin/component.h"
#include "pkg/plugin/programs.h"
#include "pkg/text/text.h"
#include "pkg/vst3/errors.h"

namespace nuvrel::plugin {

abi::SpeakerArrangement speakerArrangement(int32_t n) {
  switch (n) {
    case 1: return abi::kMono;
    case 2: return abi::kStereo;
    case 4: return abi::k40Music;
    case 5: return abi::k50;
    case 6: return abi::k51;
    case 7: return abi::k70Music;
    case 8: return abi::k71Music;
  }
  if (n >= 64) return ~uint64_t(0);
  if (n <= 0) return 0;
  return (uint64_t(1) << n) - 1;
}

componentImpl::componentImpl(std::unique_ptr<Processor> p)
    : proc(std::move(p)), automation(dynamic_cast<AutomationParameterProcessor*>(proc.get())) {
  publishContext(process::NewContext(maxBlockSize, &proc->GetParameters()));
}

componentImpl::~componentImpl() = default;

double componentImpl::sampleRate() const {
  return std::bit_cast<double>(sampleRateBits.load(std::memory_order_acquire));
}

void componentImpl::publishContext(std::unique_ptr<process::Context> ctx) {
  blockQueues.reserve(size_t(ctx->ParameterChangeCapacity()));
  blockKeep.reserve(size_t(ctx->ParameterChangeCapacity()));
  processCtx.store(ctx.get(), std::memory_order_seq_cst);
  // A process call that loaded an older context may still run; those stay until none does.
  if (inProcess.load(std::memory_order_seq_cst) == 0 && !contexts.empty()) contexts.clear();
  contexts.push_back(std::move(ctx));
}

const bus::Configuration* componentImpl::busConfiguration() {
  if (busConfig) return &*busConfig;
  return proc->GetBuses();
}

Error componentImpl::Initialize() {
  if (Error err = proc->Initialize(48000, maxBlockSize)) return err;
  if (const bus::Configuration* c = proc->GetBuses())
    busConfig = *c;
  else
    busConfig.reset();
  return {};
}

Error componentImpl::Terminate() {
  auto* t = dynamic_cast<TerminatingProcessor*>(proc.get());
  if (!t) return {};
  std::lock_guard lock(mu);
  if (terminated) return {};
  if (Error err = t->Terminate()) return err;
  terminated = true;
  return {};
}

Error componentImpl::SetIOMode(int32_t) { return {}; }

int32_t componentImpl::GetBusCount(int32_t mediaType, int32_t direction) {
  const bus::Configuration* c = busConfiguration();
  if (!c || (mediaType != bus::MediaTypeAudio && mediaType != bus::MediaTypeEvent)) return 0;
  return c->GetBusCount(mediaType, direction);
}

Error componentImpl::GetBusInfo(int32_t mediaType, int32_t direction, int32_t index, abi::BusInfo* info) {
  if (!info) return vst3::ErrInvalidArgument;
  const bus::Configuration* c = busConfiguration();
  if (!c) return vst3::ErrNotImplemented;
  const auto b = c->GetBusInfo(mediaType, direction, index);
  if (!b) return vst3::ErrNotImplemented;
  info->mediaType = b->MediaType;
  info->direction = b->Direction;
  info->channelCount = b->ChannelCount;
  text::putUTF16(info->name, 128, b->Name);
  info->busType = b->BusType;
  const bool defaultActive = b->HasSharedFlag() ? b->DefaultActive() : b->IsActive;
  info->flags = defaultActive ? abi::kDefaultActive : 0;
  return {};
}

Error componentImpl::ActivateBus(int32_t mediaType, int32_t direction, int32_t index, bool state) {
  if (!busConfig) return bus::ErrBusNotFound;
  return busConfig->SetBusActive(mediaType, direction, index, state);
}

Error componentImpl::SetActive(bool state) {
  std::lock_guard lock(mu);
  // The context belongs to the audio thread while processing runs: a host that deactivates
  // without stopping first leaves it alone (every process call starts it afresh anyway).
  // Checked in the opposite order to process, so no call can get past its check meanwhile.
  if (!state && !processing.load(std::memory_order_seq_cst) && inProcess.load(std::memory_order_seq_cst) == 0) {
    if (process::Context* ctx = currentContext()) {
      ctx->ResetParameterChanges();
      ctx->ClearAllEvents();
    }
  }
  return proc->SetActive(state);
}

Error componentImpl::SetBusArrangements(const abi::SpeakerArrangement* inputs, int32_t numIns,
                                        const abi::SpeakerArrangement* outputs, int32_t numOuts) {
  if (numIns < 0 || numOuts < 0 || (numIns > 0 && !inputs) || (numOuts > 0 && !outputs))
    return vst3::ErrInvalidArgument;
  const struct {
    int32_t direction;
    const abi::SpeakerArrangement* list;
    int32_t count;
  } sides[] = {{bus::DirectionInput, inputs, numIns}, {bus::DirectionOutput, outputs, numOuts}};
  for (const auto& s : sides) {
    if (s.count != GetBusCount(bus::MediaTypeAudio, s.direction)) return vst3::ErrInvalidArgument;
    for (int32_t i = 0; i < s.count; ++i) {
      abi::SpeakerArrangement want = 0;
      if (GetBusArrangement(s.direction, i, &want) || want != s.list[i]) return vst3::ErrInvalidArgument;
    }
  }
  return {};
}

Error componentImpl::GetBusArrangement(int32_t direction, int32_t index, abi::SpeakerArrangement* out) {
  if (!out) return vst3::ErrInvalidArgument;
  const bus::Configuration* c = busConfiguration();
  const auto b = c ? c->GetBusInfo(bus::MediaTypeAudio, direction, index) : std::nullopt;
  if (!b) return bus::ErrBusNotFound;
  *out = speakerArrangement(b->ChannelCount);
  return {};
}

Error componentImpl::CanProcessSampleSize(int32_t size) {
  if (size == abi::kSample32) return {};
  return vst3::ErrNotImplemented;
}

uint32_t componentImpl::GetLatencySamples() { return uint32_t(proc->GetLatencySamples()); }
uint32_t componentImpl::GetTailSamples() { return uint32_t(proc->GetTailSamples()); }

uint32_t componentImpl::GetProcessContextRequirements() {
  auto* reader = dynamic_cast<TransportReader*>(proc.get());
  if (!reader) return 0;
  const uint32_t fields = reader->TransportFields();
  const struct {
    uint32_t field;
    uint32_t needs;
  } table[] = {
      {process::TransportState, abi::kNeedTransportState},
      {process::TransportTempo, abi::kNeedTempo},
      {process::TransportTimeSignature, abi::kNeedTimeSignature},
      // A piece's time is the block's shifted by its start, which takes the tempo and the state.
      {process::TransportMusicalTime, abi::kNeedProjectTimeMusic | abi::kNeedTempo | abi::kNeedTransportState},
      {process::TransportBarPosition, abi::kNeedBarPositionMusic},
      {process::TransportCycle, abi::kNeedCycleMusic},
      {process::TransportContinuousTime, abi::kNeedContinousTimeSamples | abi::kNeedTransportState},
      {process::TransportClock, abi::kNeedSamplesToNextClock},
  };
  uint32_t needs = 0;
  for (const auto& row : table)
    if (fields & row.field) needs |= row.needs;
  return needs;
}

namespace {
// One empty view per audio bus of a direction; returns the direction's channel total.
int32_t busBufferViews(const bus::Configuration& c, int32_t direction, std::vector<process::BusBuffers>& views) {
  int32_t total = 0;
  const int32_t n = c.GetBusCount(bus::MediaTypeAudio, direction);
  for (int32_t i = 0; i < n; ++i) {
    process::BusBuffers b;
    if (auto info = c.GetBusInfo(bus::MediaTypeAudio, direction, i)) b.BusInfo = *info;
    b.Channels.reserve(size_t(std::max(b.BusInfo.ChannelCount, 0)));
    total += std::max(b.BusInfo.ChannelCount, 0);
    views.push_back(std::move(b));
  }
  return total;
}

}  // namespace

Error componentImpl::SetupProcessing(const abi::ProcessSetup* setup) {
  if (!setup) return errors::New("setup processing: nil process setup");
  std::lock_guard lock(mu);
  sampleRateBits.store(std::bit_cast<uint64_t>(setup->sampleRate), std::memory_order_release);
  // The block size is kept only once a context of that size exists: a size the machine cannot
  // hold must not poison the setups after it.
  const int32_t previousBlockSize = maxBlockSize;
  if (setup->maxSamplesPerBlock > 0) maxBlockSize = setup->maxSamplesPerBlock;
  if (Error err = proc->Initialize(setup->sampleRate, maxBlockSize)) {
    maxBlockSize = previousBlockSize;
    return errors::Wrap("setup processing: initialize processor", err);
  }
  if (!busConfig) {
    if (const bus::Configuration* c = proc->GetBuses()) busConfig = *c;
  }
  std::unique_ptr<process::Context> ctx;
  try {
    ctx = process::NewContext(maxBlockSize, &proc->GetParameters());
  } catch (const std::bad_alloc&) {
    maxBlockSize = previousBlockSize;
    return errors::New(text::Sprintf("setup processing: no memory for blocks of %d samples", setup->maxSamplesPerBlock));
  }
  noteOutputBus.reset();
  size_t capacity = 128;
  if (busConfig) {
    ctx->Buses = process::NewMultiBusContext(*ctx, *busConfig);
    const int32_t ins = busBufferViews(*busConfig, bus::DirectionInput, ctx->Buses->InputBuses);
    const int32_t outs = busBufferViews(*busConfig, bus::DirectionOutput, ctx->Buses->OutputBuses);
    ctx->Input.clear();
    ctx->Input.reserve(size_t(ins));
    ctx->Output.clear();
    ctx->Output.reserve(size_t(outs));
    // Each channel is seen twice by the pieces: in the flat list and in its bus's view.
    pieceLists.reserve(2 + ctx->Buses->InputBuses.size() + ctx->Buses->OutputBuses.size());
    pieceBases.reserve(2 * size_t(ins + outs));
    if (auto b = busConfig->GetBusInfo(bus::MediaTypeEvent, bus::DirectionOutput, 0)) {
      noteOutputBus = *b;
      if (auto* cap = dynamic_cast<OutputEventCapacityProvider*>(proc.get()))
        capacity = size_t(std::max(128, cap->OutputEventCapacity(maxBlockSize)));
      ctx->ReserveOutputEvents(int(capacity));
    }
  }
  outputEvents.clear();
  outputEvents.reserve(capacity);
  publishContext(std::move(ctx));
  return {};
}

Error componentImpl::SetProcessing(bool state) {
  if (auto* p = dynamic_cast<ProcessingStateProcessor*>(proc.get())) {
    if (Error err = p->SetProcessing(state)) return err;
  }
  processing.store(state, std::memory_order_seq_cst);
  return {};
}

}  // namespace nuvrel::plugin
