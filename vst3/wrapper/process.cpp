// The audio thread's process call: the host's process data handed to the instance's block, and
// what the block reports handed back. Nothing here may allocate in an ordinary block.
#include <algorithm>
#include <cmath>

#include "vst3/wrapper/component.h"
#include "vst3/wrapper/hostcalls.h"

namespace nuvrel::plugin {

const Error errNilProcessData = errors::New("process: nil process data");
const Error errSampleSize = errors::New("process: host requested an unsupported sample size");

namespace {

void fillTransport(process::TransportInfo& t, const abi::ProcessContext* pc) {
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

bool readHostPoint(void* queue, int32_t index, int32_t* offset, double* value) {
  return hostQueuePoint(static_cast<abi::IParamValueQueue*>(queue), index, offset, value) == abi::kResultOk;
}

}  // namespace

Error componentImpl::Process(abi::ProcessData* data) {
  if (!data) return errNilProcessData;
  runtime::Instance::Block block(*rt, data->numSamples, readHostPoint);
  if (!block.Processing()) return {};
  if (data->symbolicSampleSize != abi::kSample32) return errSampleSize;

  fillTransport(block.Transport(), data->processContext);
  collectInputEvents(block, data->inputEvents);
  if (abi::IParameterChanges* changes = data->inputParameterChanges) {
    const int32_t count = hostParameterCount(changes);
    for (int32_t q = 0; q < count; ++q) {
      abi::IParamValueQueue* queue = hostParameterQueue(changes, q);
      if (queue) block.OfferQueue(hostQueueParameterID(queue), hostQueuePointCount(queue), queue);
    }
  }
  if (data->inputs)
    for (int32_t b = 0; b < data->numInputs; ++b)
      block.MapInput(b, hostChannelBuffers(data->inputs[b]), data->inputs[b].numChannels);
  if (data->outputs)
    for (int32_t b = 0; b < data->numOutputs; ++b)
      block.MapOutput(b, hostChannelBuffers(data->outputs[b]), data->outputs[b].numChannels);
  reports.changes = data->outputParameterChanges;
  reports.notes = data->outputEvents;
  reports.TakesNotes = data->outputEvents != nullptr;
  block.Run(&reports);
  return {};
}

void componentImpl::hostReports::ValueMoved(uint32_t id, int32_t offset, double normalized) {
  addOutputPoint(changes, id, offset, normalized);
}

void componentImpl::hostReports::NoteSent(const midi::Event& e) {
  if (notes)
    addOutputNote(notes, e.Offset, e.Channel, e.Note(), e.Velocity(), e.Type == midi::EventTypeNoteOn);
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

void componentImpl::collectInputEvents(runtime::Instance::Block& block, abi::IEventList* list) {
  if (!list) return;
  const int32_t count = hostEventCount(list);
  for (int32_t i = 0; i < count; ++i) {
    if (hostEvent(list, i, &cEvent) != abi::kResultOk) continue;
    if (auto e = convertEvent(cEvent)) block.AddNote(*e);
  }
}

}  // namespace nuvrel::plugin
