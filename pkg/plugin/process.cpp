// The audio thread's process call and the note events that travel with it. Nothing here may
// allocate in an ordinary block: every list was given its room at processing setup.
#include <algorithm>
#include <cmath>

#include "pkg/plugin/component.h"
#include "pkg/plugin/hostcalls.h"
#include "pkg/plugin/programs.h"

namespace nuvrel::plugin {

const Error errNilProcessData = errors::New("process: nil process data");
const Error errNoProcessConfig = errors::New("process: processing not set up");
const Error errSampleSize = errors::New("process: host requested an unsupported sample size");

namespace {

void fillTransport(process::TransportInfo& t, const abi::ProcessContext* pc) {
  t = process::TransportInfo{};
  if (!pc) return;
  const uint32_t s = pc->state;
  t.IsPlaying = s & abi::kPlaying;
  t.IsRecording = s & abi::kRecording;
  t.IsCycling = s & abi::kCycleActive;
  if (s & abi::kTempoValid) {
    t.HasTempo = true;
    t.Tempo = pc->tempo;
  }
  if (s & abi::kTimeSigValid) {
    t.HasTimeSignature = true;
    t.TimeSigNumerator = pc->timeSigNumerator;
    t.TimeSigDenominator = pc->timeSigDenominator;
  }
  if (s & abi::kProjectTimeMusicValid) {
    t.HasMusicalTime = true;
    t.ProjectTimeMusic = pc->projectTimeMusic;
  }
  if (s & abi::kBarPositionValid) {
    t.HasBarPosition = true;
    t.BarPositionMusic = pc->barPositionMusic;
  }
  if (s & abi::kCycleValid) {
    t.HasCycle = true;
    t.CycleStartMusic = pc->cycleStartMusic;
    t.CycleEndMusic = pc->cycleEndMusic;
  }
  t.ProjectTimeSamples = pc->projectTimeSamples;
  if (s & abi::kContTimeValid) {
    t.HasContinuousTime = true;
    t.ContinuousTimeSamples = pc->continousTimeSamples;
  }
  if (s & abi::kClockValid) t.SamplesToNextClock = pc->samplesToNextClock;
}

// Appends all of a bus's channels or none of them.
void appendAudioBuffers(std::vector<process::Channel>& channels, std::vector<process::BusBuffers>& views,
                        const abi::AudioBusBuffers* host, int32_t hostCount, int32_t n) {
  const size_t count = std::min(size_t(hostCount), views.size());
  for (size_t i = 0; i < count; ++i) {
    process::BusBuffers& view = views[i];
    if (!view.BusInfo.Active() || view.BusInfo.ChannelCount != host[i].numChannels) continue;
    float** buffers = hostChannelBuffers(host[i]);
    if (!buffers) continue;
    const int32_t width = host[i].numChannels;
    if (std::any_of(buffers, buffers + width, [](const float* b) { return b == nullptr; })) continue;
    view.Channels.resize(size_t(width));
    for (int32_t c = 0; c < width; ++c) {
      view.Channels[size_t(c)] = process::Channel(buffers[c], size_t(n));
      channels.push_back(view.Channels[size_t(c)]);
    }
  }
}

}  // namespace

Error componentImpl::Process(abi::ProcessData* data) {
  if (!data) return errNilProcessData;
  // Counted before the switch is read: a main thread that stops processing and then sees no
  // call in flight knows that no later call gets past this check.
  inProcess.fetch_add(1, std::memory_order_seq_cst);
  struct leave {
    std::atomic<int>& n;
    ~leave() { n.fetch_sub(1, std::memory_order_seq_cst); }
  } guard{inProcess};
  if (!processing.load(std::memory_order_seq_cst)) return {};
  process::Context* ctx = processCtx.load(std::memory_order_seq_cst);
  if (!ctx) return errNoProcessConfig;
  if (data->symbolicSampleSize != abi::kSample32) return errSampleSize;

  ctx->SampleRate = sampleRate();
  ctx->ResetParameterChanges();
  ctx->ClearAllEvents();
  ctx->Input.clear();
  ctx->Output.clear();
  if (ctx->Buses) {
    for (auto& b : ctx->Buses->InputBuses) b.Channels.clear();
    for (auto& b : ctx->Buses->OutputBuses) b.Channels.clear();
  }
  ctx->SetNumSamples(data->numSamples);
  fillTransport(ctx->Transport, data->processContext);
  mapAudioBuffers(*ctx, *data);
  collectInputEvents(data->inputEvents);
  collectParameterChanges(*ctx, data->inputParameterChanges);
  if (programs) programs->applyPending(ctx->GetParameterChanges(), [&] { reportMoved(data->outputParameterChanges, 0); });
  if (ctx->HasParameterChanges()) {
    ctx->SortParameterChanges();
    processSampleAccurate(*ctx, *data);
  } else {
    publishInputEvents(*ctx, 0, ctx->NumSamples());
    proc->ProcessAudio(*ctx);
    sendOutputNotes(*ctx, data->outputEvents, 0);
  }
  return {};
}

void componentImpl::mapAudioBuffers(process::Context& ctx, const abi::ProcessData& data) {
  if (!ctx.Buses) return;
  const int32_t n = ctx.NumSamples();
  if (data.numInputs > 0 && data.inputs)
    appendAudioBuffers(ctx.Input, ctx.Buses->InputBuses, data.inputs, data.numInputs, n);
  if (data.numOutputs > 0 && data.outputs)
    appendAudioBuffers(ctx.Output, ctx.Buses->OutputBuses, data.outputs, data.numOutputs, n);
}

void componentImpl::collectParameterChanges(process::Context& ctx, abi::IParameterChanges* changes) {
  if (!changes) return;
  const param::Registry& registry = proc->GetParameters();
  blockQueues.clear();
  int64_t total = 0;
  const int32_t count = hostParameterCount(changes);
  for (int32_t q = 0; q < count; ++q) {
    abi::IParamValueQueue* queue = hostParameterQueue(changes, q);
    if (!queue) continue;
    // Points for parameters the plug-in does not have would only take room from those it has.
    param::Parameter* target = registry.Get(hostQueueParameterID(queue));
    if (!target) continue;
    const int32_t points = hostQueuePointCount(queue);
    if (points <= 0) continue;
    if (blockQueues.size() == blockQueues.capacity()) {
      // More queues than the store has entries: this one gets its last point, if any room is left.
      collectLastReadable(ctx, queue, target, points, 0);
      continue;
    }
    blockQueues.push_back({queue, target, points});
    total += points;
  }
  if (total <= ctx.ParameterChangeCapacity()) {
    for (const hostQueue& q : blockQueues) {
      for (int32_t k = 0; k < q.points; ++k) collectPoint(ctx, q.queue, q.target, k);
    }
    return;
  }
  blockKeep.clear();
  for (const hostQueue& q : blockQueues) blockKeep.push_back(q.points);
  process::ShareChangeStore(blockKeep, ctx.ParameterChangeCapacity());
  for (size_t i = 0; i < blockQueues.size(); ++i) {
    const hostQueue& q = blockQueues[i];
    const int32_t kept = blockKeep[i];
    int32_t lastRead = -1;
    for (int32_t k = 0; k < kept; ++k) {
      const int32_t index = process::KeptPoint(k, kept, q.points);
      if (collectPoint(ctx, q.queue, q.target, index)) lastRead = index;
    }
    // The value a queue ends on is the one that must not be lost, even from a host whose queue
    // claims points it cannot give: a kept point that did not read left room for it.
    if (lastRead != q.points - 1) collectLastReadable(ctx, q.queue, q.target, q.points, lastRead + 1);
  }
}

bool componentImpl::collectPoint(process::Context& ctx, abi::IParamValueQueue* queue, param::Parameter* target,
                                 int32_t index) {
  if (hostQueuePoint(queue, index, &cSampleOffset, &cValue) != abi::kResultOk) return false;
  ctx.AddParameterChange(target->ID, cValue, cSampleOffset, target);
  return true;
}

void componentImpl::collectLastReadable(process::Context& ctx, abi::IParamValueQueue* queue,
                                        param::Parameter* target, int32_t points, int32_t from) {
  for (int32_t k = points - 1; k >= from; --k) {
    if (collectPoint(ctx, queue, target, k)) return;
  }
}

void componentImpl::processSampleAccurate(process::Context& ctx, abi::ProcessData& data) {
  const int32_t n = ctx.NumSamples();
  // Every view the pieces move along the block, flat and per bus: each mapped channel holds
  // the whole block, so a piece is a view of each of them from its own first sample.
  pieceLists.clear();
  pieceBases.clear();
  const auto keep = [this](std::vector<process::Channel>& list) {
    pieceLists.push_back({&list, pieceBases.size(), list.size()});
    for (const process::Channel& ch : list) pieceBases.push_back(ch.data());
  };
  keep(ctx.Input);
  keep(ctx.Output);
  if (ctx.Buses) {
    for (auto& b : ctx.Buses->InputBuses) keep(b.Channels);
    for (auto& b : ctx.Buses->OutputBuses) keep(b.Channels);
  }
  const auto changes = ctx.GetParameterChanges();
  int32_t lastOffset = 0;
  size_t i = 0;
  while (i < changes.size()) {
    const int32_t end = std::min(changes[i].SampleOffset, n);
    if (lastOffset < end) {
      processChunk(ctx, data, lastOffset, end);
      lastOffset = end;
    }
    size_t j = i + 1;
    while (j < changes.size() && changes[j].SampleOffset == changes[i].SampleOffset) ++j;
    applyParameterChanges(ctx, changes.subspan(i, j - i), data.outputParameterChanges);
    i = j;
  }
  if (lastOffset < n) processChunk(ctx, data, lastOffset, n);
  movePieceViews(0, n);
}

void componentImpl::movePieceViews(int32_t start, int32_t end) {
  const size_t length = size_t(end - start);
  float* const* bases = pieceBases.data();
  for (const pieceList& l : pieceLists) {
    // A list the processor reshaped itself is left as it made it.
    if (l.list->size() != l.count) continue;
    process::Channel* views = l.list->data();
    for (size_t k = 0; k < l.count; ++k) views[k] = process::Channel(bases[l.first + k] + start, length);
  }
}

void componentImpl::applyParameterChanges(process::Context& ctx, std::span<const process::ParameterChange> group,
                                          abi::IParameterChanges* out) {
  if (programs) {
    for (const auto& c : group) {
      if (c.ParamID != programs->parameterID()) continue;
      auto index = programs->index(c.Value);
      if (!index) continue;
      // A switch after the block's last sample is told at that sample.
      programs->applyFromBlock(
          *index, [&] { reportMoved(out, std::clamp(c.SampleOffset, 0, std::max(ctx.NumSamples() - 1, 0))); });
    }
  }
  for (const auto& c : group) {
    if (programs && c.ParamID == programs->parameterID()) continue;
    param::Parameter* p = ctx.ParameterOf(c);
    if (!p || !std::isfinite(c.Value)) continue;
    const double previous = p->GetNormalized();
    const double v = std::clamp(c.Value, 0.0, 1.0);
    p->SetNormalized(v);
    if (automation) automation->AutomationParameterChanged(c.ParamID, v, previous);
  }
}

void componentImpl::reportMoved(abi::IParameterChanges* out, int32_t offset) {
  for (const param::Parameter* p : programs->moved()) addOutputPoint(out, p->ID, offset, p->GetNormalized());
}

void componentImpl::processChunk(process::Context& ctx, abi::ProcessData& data, int32_t start, int32_t end) {
  const int32_t blockSamples = ctx.NumSamples();
  ctx.SetNumSamples(end - start);
  movePieceViews(start, end);
  if (!blockEvents.empty() || !ctx.Events().InputEmpty()) publishInputEvents(ctx, start, end);

  process::TransportInfo& t = ctx.Transport;
  if (start > 0 && t.IsPlaying) {
    const process::TransportInfo block = t;
    t.ProjectTimeSamples += start;
    if (t.HasContinuousTime) t.ContinuousTimeSamples += start;
    const double samplesPerBeat = t.GetSamplesPerBeat(ctx.SampleRate);
    if (t.HasMusicalTime && samplesPerBeat > 0) t.ProjectTimeMusic += double(start) / samplesPerBeat;
    proc->ProcessAudio(ctx);
    t = block;
  } else {
    proc->ProcessAudio(ctx);
  }
  if (data.outputEvents && noteOutputBus) sendOutputNotes(ctx, data.outputEvents, start);
  ctx.SetNumSamples(blockSamples);
}

uint8_t velocityToMIDI(float velocity) {
  const double x = std::round(double(velocity) * 127);
  if (!(x > 0)) return 0;
  if (x > 127) return 127;
  return uint8_t(x);
}

std::optional<midi::Event> convertEvent(const abi::Event& e) {
  midi::Event out;
  if (e.type == abi::kNoteOnEvent) {
    out.Type = midi::EventTypeNoteOn;
    out.Channel = uint8_t(e.noteOn.channel);
    out.Data1 = uint8_t(e.noteOn.pitch);
    out.Data2 = velocityToMIDI(e.noteOn.velocity);
  } else if (e.type == abi::kNoteOffEvent) {
    out.Type = midi::EventTypeNoteOff;
    out.Channel = uint8_t(e.noteOff.channel);
    out.Data1 = uint8_t(e.noteOff.pitch);
    out.Data2 = velocityToMIDI(e.noteOff.velocity);
  } else {
    return std::nullopt;
  }
  out.Offset = e.sampleOffset;
  return out;
}

void componentImpl::collectInputEvents(abi::IEventList* list) {
  blockEvents.clear();
  if (!list) return;
  const int32_t count = hostEventCount(list);
  for (int32_t i = 0; i < count; ++i) {
    if (hostEvent(list, i, &cEvent) != abi::kResultOk) continue;
    if (auto e = convertEvent(cEvent)) blockEvents.push_back(*e);
  }
}

void componentImpl::publishInputEvents(process::Context& ctx, int32_t start, int32_t end) {
  ctx.ClearInputEvents();
  for (const auto& e : blockEvents) {
    if (e.Offset >= start && e.Offset < end) ctx.AddInputEvent(e.ShiftOffset(start));
  }
}

void componentImpl::sendOutputNotes(process::Context& ctx, abi::IEventList* list, int32_t chunkStart) {
  if (!list || !noteOutputBus || !noteOutputBus->Active()) return;
  ctx.AppendOutputEvents(outputEvents);
  const int32_t n = ctx.NumSamples();
  for (const auto& e : outputEvents) {
    if (e.Offset < 0 || e.Offset >= n || e.Note() > 127 || e.Velocity() > 127 || e.Channel > 15) continue;
    if (e.Type != midi::EventTypeNoteOn && e.Type != midi::EventTypeNoteOff) continue;
    addOutputNote(list, chunkStart + e.Offset, e.Channel, e.Note(), e.Velocity(), e.Type == midi::EventTypeNoteOn);
  }
  outputEvents.clear();
  ctx.ClearOutputEvents();
}

}  // namespace nuvrel::plugin
