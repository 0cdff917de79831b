// Initialization, buses, processing setup and activation, in the binary interface's terms.

#include "framework/text/text.h"
#include "vst3/wrapper/component.h"
#include "vst3/wrapper/errors.h"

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

componentImpl::componentImpl(std::unique_ptr<runtime::Instance> in) : rt(std::move(in)) {}

componentImpl::componentImpl(std::unique_ptr<Processor> p)
    : rt(std::make_unique<runtime::Instance>(std::move(p))) {}

componentImpl::~componentImpl() = default;

Error componentImpl::SetIOMode(int32_t) { return {}; }

int32_t componentImpl::GetBusCount(int32_t mediaType, int32_t direction) {
  const bus::Configuration* c = rt->Buses();
  if (!c || (mediaType != bus::MediaTypeAudio && mediaType != bus::MediaTypeEvent)) return 0;
  return c->GetBusCount(mediaType, direction);
}

Error componentImpl::GetBusInfo(int32_t mediaType, int32_t direction, int32_t index, abi::BusInfo* info) {
  if (!info) return vst3::ErrInvalidArgument;
  const bus::Configuration* c = rt->Buses();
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
  const bus::Configuration* c = rt->Buses();
  const auto b = c ? c->GetBusInfo(bus::MediaTypeAudio, direction, index) : std::nullopt;
  if (!b) return bus::ErrBusNotFound;
  *out = speakerArrangement(b->ChannelCount);
  return {};
}

Error componentImpl::CanProcessSampleSize(int32_t size) {
  if (size == abi::kSample32) return {};
  return vst3::ErrNotImplemented;
}

uint32_t componentImpl::GetLatencySamples() { return uint32_t(processor().GetLatencySamples()); }
uint32_t componentImpl::GetTailSamples() { return uint32_t(processor().GetTailSamples()); }

uint32_t componentImpl::GetProcessContextRequirements() {
  auto* reader = dynamic_cast<TransportReader*>(&processor());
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

Error componentImpl::SetupProcessing(const abi::ProcessSetup* setup) {
  if (!setup) return errors::New("setup processing: nil process setup");
  return rt->SetupProcessing(setup->sampleRate, setup->maxSamplesPerBlock);
}

}  // namespace nuvrel::plugin
