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
    const size_t first = channels.size();
    for (int32_t c = 0; c < host[i].numChannels; ++c) {
      if (buffers[c]) channels.push_back(process::Channel(buffers[c], size_t(n)));
    }
    if (channels.size() - first == size_t(view.BusInfo.ChannelCount)) {
      view.Channels.assign(channels.begin() + ptrdiff_t(first), channels.end());
    } else {
      channels.resize(first);
    }
  }
}

// Views [start, min(length, end)) of the channels whose length exceeds start.
void sliceChannels(std::vector<process::Channel>& out, const std::vector<process::Channel>& in, int32_t start,
                   int32_t end) {
  for (const auto& ch : in) {
    if (ch.size() > size_t(start)) out.push_back(ch.subspan(size_t(start), std::min(ch.size(), size_t(end)) - size_t(start)));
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
  if (programs && programs->applyPending(ctx->GetParameterChanges()))
    reportMoved(data->outputParameterChanges, 0);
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
  blockKeep.clear();
  const int32_t count = hostParameterCount(changes);
  for (int32_t q = 0; q < count; ++q) {
    abi::IParamValueQueue* queue = hostParameterQueue(changes, q);
    if (!queue) continue;
    // Points for parameters the plug-in does not have would only take room from those it has.
    const uint32_t id = hostQueueParameterID(queue);
    if (!registry.Get(id)) continue;
    const int32_t points = hostQueuePointCount(queue);
    if (points <= 0) continue;
    if (blockQueues.size() == blockQueues.capacity()) {
      // More queues than the store has entries: this one gets its last point, if any room is left.
      collectPoint(ctx, queue, id, points - 1);
      continue;
    }
    blockQueues.push_back(queue);
    blockKeep.push_back(points);
  }
  process::ShareChangeStore(blockKeep, ctx.ParameterChangeCapacity());
  for (size_t q = 0; q < blockQueues.size(); ++q) {
    abi::IParamValueQueue* queue = blockQueues[q];
    const uint32_t id = hostQueueParameterID(queue);
    const int32_t points = hostQueuePointCount(queue);
    const int32_t kept = std::min(blockKeep[q], points);
    if (kept == 0) collectPoint(ctx, queue, id, points - 1);
    for (int32_t k = 0; k < kept; ++k) collectPoint(ctx, queue, id, process::KeptPoint(k, kept, points));
  }
}

void componentImpl::collectPoint(process::Context& ctx, abi::IParamValueQueue* queue, uint32_t id, int32_t index) {
  if (hostQueuePoint(queue, index, &cSampleOffset, &cValue) == abi::kResultOk)
    ctx.AddParameterChange(id, cValue, cSampleOffset);
}

void componentImpl::processSampleAccurate(process::Context& ctx, abi::ProcessData& data) {
  const int32_t n = ctx.NumSamples();
  blockInput.assign(ctx.Input.begin(), ctx.Input.end());
  blockOutput.assign(ctx.Output.begin(), ctx.Output.end());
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
  ctx.Input.assign(blockInput.begin(), blockInput.end());
  ctx.Output.assign(blockOutput.begin(), blockOutput.end());
}

void componentImpl::applyParameterChanges(process::Context& ctx, std::span<const process::ParameterChange> group,
                                          abi::IParameterChanges* out) {
  if (programs) {
    // A switch after the block's last sample is told at that sample.
    const int32_t offset = std::clamp(group.front().SampleOffset, 0, std::max(ctx.NumSamples() - 1, 0));
    for (const auto& c : group) {
      if (c.ParamID != programs->parameterID()) continue;
      if (auto index = programs->index(c.Value); index && programs->applyIndex(*index)) reportMoved(out, offset);
    }
  }
  param::Registry& registry = proc->GetParameters();
  for (const auto& c : group) {
    if (programs && c.ParamID == programs->parameterID()) continue;
    param::Parameter* p = registry.Get(c.ParamID);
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
  chunkInput.clear();
  chunkOutput.clear();
  if (ctx.Buses) {
    // Each bus's chunk channels are slices of its block channels; the bus lists are swapped in
    // for the piece and back afterwards, which moves no memory.
    const struct {
      std::vector<process::BusBuffers>& block;
      std::vector<process::BusBuffers>& chunk;
      std::vector<process::Channel>& flat;
    } sides[] = {{ctx.Buses->InputBuses, chunkInputBuses, chunkInput},
                 {ctx.Buses->OutputBuses, chunkOutputBuses, chunkOutput}};
    for (const auto& s : sides) {
      for (size_t i = 0; i < s.block.size() && i < s.chunk.size(); ++i) {
        s.chunk[i].BusInfo.ChannelCount = s.block[i].BusInfo.ChannelCount;
        s.chunk[i].Channels.clear();
        sliceChannels(s.chunk[i].Channels, s.block[i].Channels, start, end);
        s.flat.insert(s.flat.end(), s.chunk[i].Channels.begin(), s.chunk[i].Channels.end());
      }
      s.block.swap(s.chunk);
    }
  } else {
    sliceChannels(chunkInput, blockInput, start, end);
    sliceChannels(chunkOutput, blockOutput, start, end);
  }
  ctx.Input.swap(chunkInput);
  ctx.Output.swap(chunkOutput);
  publishInputEvents(ctx, start, end);

  const process::TransportInfo saved = ctx.Transport;
  if (start > 0 && ctx.Transport.IsPlaying) {
    process::TransportInfo& t = ctx.Transport;
    t.ProjectTimeSamples += start;
    if (t.HasContinuousTime) t.ContinuousTimeSamples += start;
    const double samplesPerBeat = t.GetSamplesPerBeat(ctx.SampleRate);
    if (t.HasMusicalTime && samplesPerBeat > 0) t.ProjectTimeMusic += double(start) / samplesPerBeat;
  }
  proc->ProcessAudio(ctx);
  sendOutputNotes(ctx, data.outputEvents, start);

  ctx.Transport = saved;
  ctx.Input.swap(chunkInput);
  ctx.Output.swap(chunkOutput);
  if (ctx.Buses) {
    ctx.Buses->InputBuses.swap(chunkInputBuses);
    ctx.Buses->OutputBuses.swap(chunkOutputBuses);
  }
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
