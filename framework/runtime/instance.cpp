// An instance's main-thread and UI-thread side: creation, lifecycle and setup, the host's and the
// editor's parameter changes, and state.
#include "framework/runtime/instance.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>

#include "framework/state/io.h"
#include "framework/state/manager.h"
#include "framework/text/text.h"

namespace nuvrel::runtime {

namespace {

const Error errNoProcessor = errors::New("instance without a processor");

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

// A manager for one save or load, with the processor's own block when it keeps one.
state::Manager managerFor(plugin::Processor& p) {
  state::Manager m = state::NewManager(&p.GetParameters());
  if (auto* s = dynamic_cast<plugin::StatefulProcessor*>(&p)) {
    m.SetCustomSaveFunc([s](state::Writer& w) { return s->SaveCustomState(w); });
    m.SetCustomLoadFunc([s](state::Reader& r) { return s->LoadCustomState(r); });
  }
  return m;
}

}  // namespace

errors::Result<std::unique_ptr<Instance>> Instance::New(std::unique_ptr<plugin::Processor> p) {
  // Refused here once, so that nothing after needs to ask.
  if (!p) return errors::Fail(errNoProcessor);
  auto* provider = dynamic_cast<plugin::FactoryProgramProvider*>(p.get());
  auto in = std::make_unique<Instance>(std::move(p));
  if (provider) {
    auto programs = NewFactoryPrograms(*provider, &in->Parameters());
    if (!programs) return errors::Fail(programs.error());
    in->programs = std::move(*programs);
  }
  return in;
}

Instance::Instance(std::unique_ptr<plugin::Processor> p)
    : proc(std::move(p)),
      automation(dynamic_cast<plugin::AutomationParameterProcessor*>(proc.get())),
      controllerHook(dynamic_cast<plugin::ControllerParameterProcessor*>(proc.get())) {
  publishContext(process::NewContext(maxBlockSize, &proc->GetParameters()));
}

Instance::~Instance() = default;

void Instance::SetNotices(HostNotices* n) {
  notices = n;
  if (programs) {
    programs->notices = n;
    if (auto* names = dynamic_cast<plugin::ProgramListChangeProcessor*>(proc.get())) watchNames(*programs, *names, *n);
  }
  if (auto* latency = dynamic_cast<plugin::LatencyChangeProcessor*>(proc.get()))
    latency->SetLatencyChangeNotifier([n] { n->LatencyChanged(); });
}

double Instance::SampleRate() const { return std::bit_cast<double>(sampleRateBits.load(std::memory_order_acquire)); }

void Instance::publishContext(std::unique_ptr<process::Context> ctx) {
  blockQueues.reserve(size_t(ctx->ParameterChangeCapacity()));
  blockKeep.reserve(size_t(ctx->ParameterChangeCapacity()));
  processCtx.store(ctx.get(), std::memory_order_seq_cst);
  // A process call that loaded an older context may still run; those stay until none does.
  if (inProcess.load(std::memory_order_seq_cst) == 0 && !contexts.empty()) contexts.clear();
  contexts.push_back(std::move(ctx));
}

const bus::Configuration* Instance::Buses() {
  if (busConfig) return &*busConfig;
  return proc->GetBuses();
}

Error Instance::Initialize() {
  if (Error err = proc->Initialize(48000, maxBlockSize)) return err;
  if (const bus::Configuration* c = proc->GetBuses())
    busConfig = *c;
  else
    busConfig.reset();
  return {};
}

Error Instance::Terminate() {
  auto* t = dynamic_cast<plugin::TerminatingProcessor*>(proc.get());
  if (!t) return {};
  std::lock_guard lock(mu);
  if (terminated) return {};
  if (Error err = t->Terminate()) return err;
  terminated = true;
  return {};
}

Error Instance::ActivateBus(int32_t mediaType, int32_t direction, int32_t index, bool state) {
  if (!busConfig) return bus::ErrBusNotFound;
  return busConfig->SetBusActive(mediaType, direction, index, state);
}

Error Instance::SetActive(bool state) {
  std::lock_guard lock(mu);
  // The context belongs to the audio thread while processing runs: a host that deactivates
  // without stopping first leaves it alone (every process call starts it afresh anyway).
  // Checked in the opposite order to process, so no call can get past its check meanwhile.
  if (!state && !processing.load(std::memory_order_seq_cst) && inProcess.load(std::memory_order_seq_cst) == 0) {
    process::Context& ctx = *CurrentContext();
    ctx.ResetParameterChanges();
    ctx.ClearAllEvents();
  }
  return proc->SetActive(state);
}

Error Instance::SetupProcessing(double sampleRate, int32_t blockSize) {
  std::lock_guard lock(mu);
  sampleRateBits.store(std::bit_cast<uint64_t>(sampleRate), std::memory_order_release);
  // The block size is kept only once a context of that size exists: a size the machine cannot
  // hold must not poison the setups after it.
  const int32_t previousBlockSize = maxBlockSize;
  if (blockSize > 0) maxBlockSize = blockSize;
  if (Error err = proc->Initialize(sampleRate, maxBlockSize)) {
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
    return errors::New(text::Sprintf("setup processing: no memory for blocks of %d samples", blockSize));
  }
  noteOutputBus.reset();
  size_t capacity = 128;
  if (busConfig) {
    ctx->Buses = std::make_unique<process::MultiBusContext>();
    const int32_t ins = busBufferViews(*busConfig, bus::DirectionInput, ctx->Buses->InputBuses);
    const int32_t outs = busBufferViews(*busConfig, bus::DirectionOutput, ctx->Buses->OutputBuses);
    ctx->Input.clear();
    ctx->Input.reserve(size_t(ins));
    ctx->Output.clear();
    ctx->Output.reserve(size_t(outs));
    inputBusBlock.assign(ctx->Buses->InputBuses.size(), 0);
    outputBusBlock.assign(ctx->Buses->OutputBuses.size(), 0);
    inputChannels = size_t(ins);
    outputChannels = size_t(outs);
    // Each channel is seen twice by the pieces: in the flat list and in its bus's view.
    pieceLists.reserve(2 + ctx->Buses->InputBuses.size() + ctx->Buses->OutputBuses.size());
    pieceBases.reserve(2 * size_t(ins + outs));
    if (auto b = busConfig->GetBusInfo(bus::MediaTypeEvent, bus::DirectionOutput, 0)) {
      noteOutputBus = *b;
      if (auto* cap = dynamic_cast<plugin::OutputEventCapacityProvider*>(proc.get()))
        capacity = size_t(std::max(128, cap->OutputEventCapacity(maxBlockSize)));
      ctx->ReserveOutputEvents(int(capacity));
    }
  }
  outputNotes.clear();
  outputNotes.reserve(capacity);
  publishContext(std::move(ctx));
  return {};
}

Error Instance::SetProcessing(bool state) {
  if (auto* p = dynamic_cast<plugin::ProcessingStateProcessor*>(proc.get())) {
    if (Error err = p->SetProcessing(state)) return err;
  }
  processing.store(state, std::memory_order_seq_cst);
  return {};
}

Error Instance::SetParameter(uint32_t id, double value) {
  if (programs && id == programs->parameterID()) return programs->selectFromController(value);
  param::Parameter* p = Parameters().Get(id);
  if (!p) return errors::ErrInvalidArgument;
  if (!std::isfinite(value)) return {};
  const double v = std::clamp(value, 0.0, 1.0);
  const double previous = p->GetNormalized();
  p->SetNormalized(v);
  // The host set the value itself, so it is not told back.
  if (controllerHook) controllerHook->ControllerParameterChanged(id, v, previous);
  return {};
}

Error Instance::BeginEdit(uint32_t id) {
  if (!Parameters().Get(id)) return errors::ErrInvalidArgument;
  if (notices) notices->EditBegun(id);
  return {};
}

Error Instance::PerformEdit(uint32_t id, double normalized) {
  if (!Parameters().Get(id) || !std::isfinite(normalized)) return errors::ErrInvalidArgument;
  // A refused value is not reported to the host as an edit.
  if (Error err = SetParameter(id, std::clamp(normalized, 0.0, 1.0))) return err;
  // The host learns the value the parameter holds, which the processor may have quantized.
  if (notices) notices->EditPerformed(id, Parameter(id));
  return {};
}

Error Instance::EndEdit(uint32_t id) {
  if (!Parameters().Get(id)) return errors::ErrInvalidArgument;
  if (notices) notices->EditEnded(id);
  return {};
}

Error Instance::MarkDirty() { return notices ? notices->MarkDirty() : errors::ErrNotImplemented; }

errors::Result<std::vector<uint8_t>> Instance::SaveState() {
  state::MemoryWriter w;
  if (Error err = managerFor(*proc).Save(w)) return errors::Fail(errors::Wrap("get component state", err));
  return w.Take();
}

Error Instance::LoadState(std::span<const uint8_t> bytes) {
  auto* latency = dynamic_cast<plugin::LatencyChangeProcessor*>(proc.get());
  const int32_t before = latency ? proc->GetLatencySamples() : 0;
  state::MemoryReader r(bytes);
  if (Error err = managerFor(*proc).Load(r)) return errors::Wrap("set component state", err);
  if (programs) {
    programs->dropPending();
    if (programs->refresh) programs->refresh();
  }
  if (latency && proc->GetLatencySamples() != before && notices) notices->LatencyChanged();
  return {};
}

Error Instance::LoadStateValues(std::span<const uint8_t> bytes) {
  state::Manager m = state::NewManager(&Parameters());
  // The processor's own block belongs to the component side, which loaded it already.
  m.SetCustomLoadFunc([](state::Reader&) { return Error{}; });
  state::MemoryReader r(bytes);
  return errors::Wrap("set component state", m.Load(r));
}

}  // namespace nuvrel::runtime
