#include "framework/bus/bus.h"

#include "framework/text/text.h"

namespace nuvrel::bus {

const Error ErrBusNotFound = errors::New("bus not found");
const Error ErrNoMainOutputBus = errors::New("configuration must have at least one main output bus (audio or event)");
const Error ErrInvalidChannelCount = errors::New("invalid channel count");
const Error ErrChannelCountTooHigh = errors::New("channel count exceeds maximum");

Info newInfo(std::string name, int32_t mediaType, int32_t direction, int32_t channels, int32_t busType) {
  Info info;
  info.MediaType = mediaType;
  info.Direction = direction;
  info.ChannelCount = channels;
  info.Name = std::move(name);
  info.BusType = busType;
  info.IsActive = true;
  info.defaultActive = true;
  info.active = std::make_shared<std::atomic<bool>>(true);
  return info;
}

// ---- Configuration ----

const std::vector<Info>* Configuration::buses(int32_t mediaType) const {
  if (mediaType == MediaTypeAudio) return &audioBuses;
  if (mediaType == MediaTypeEvent) return &eventBuses;
  return nullptr;
}

const Info* Configuration::findBus(int32_t mediaType, int32_t direction, int32_t index) const {
  const auto* list = buses(mediaType);
  if (!list || index < 0) return nullptr;
  int32_t n = 0;
  for (const auto& b : *list) {
    if (b.Direction != direction) continue;
    if (n == index) return &b;
    ++n;
  }
  return nullptr;
}

int32_t Configuration::GetBusCount(int32_t mediaType, int32_t direction) const {
  const auto* list = buses(mediaType);
  if (!list) return 0;
  int32_t n = 0;
  for (const auto& b : *list)
    if (b.Direction == direction) ++n;
  return n;
}

std::optional<Info> Configuration::GetBusInfo(int32_t mediaType, int32_t direction, int32_t index) const {
  const Info* b = findBus(mediaType, direction, index);
  if (!b) return std::nullopt;
  Info copy = *b;
  copy.IsActive = b->Active();
  return copy;
}

Error Configuration::SetBusActive(int32_t mediaType, int32_t direction, int32_t index, bool active) {
  // findBus only reads; the bus it finds belongs to this non-const configuration.
  auto* b = const_cast<Info*>(findBus(mediaType, direction, index));
  if (!b) {
    return errors::WithCause(text::Sprintf("%s: mediaType=%d, direction=%d, index=%d", ErrBusNotFound.Text().c_str(),
                                           mediaType, direction, index),
                             ErrBusNotFound);
  }
  if (b->active)
    b->active->store(active, std::memory_order_release);
  else
    b->IsActive = active;
  return {};
}

// ---- Builder ----

Builder NewBuilder() { return Builder{}; }

Builder& Builder::WithAudioInput(std::string name, int32_t channels) {
  config.audioBuses.push_back(newInfo(std::move(name), MediaTypeAudio, DirectionInput, channels, TypeMain));
  return *this;
}

Builder& Builder::WithAudioOutput(std::string name, int32_t channels) {
  config.audioBuses.push_back(newInfo(std::move(name), MediaTypeAudio, DirectionOutput, channels, TypeMain));
  return *this;
}

Builder& Builder::WithEventInput(std::string name, int32_t channels) {
  config.eventBuses.push_back(newInfo(std::move(name), MediaTypeEvent, DirectionInput, channels, TypeMain));
  return *this;
}

Builder& Builder::WithEventOutput(std::string name, int32_t channels) {
  config.eventBuses.push_back(newInfo(std::move(name), MediaTypeEvent, DirectionOutput, channels, TypeMain));
  return *this;
}

Builder& Builder::WithBus(Info info) {
  if (!info.active) info.active = std::make_shared<std::atomic<bool>>(info.IsActive);
  if (info.MediaType == MediaTypeEvent)
    config.eventBuses.push_back(std::move(info));
  else
    config.audioBuses.push_back(std::move(info));
  return *this;
}

Error Builder::Validate() const {
  if (!errors.empty()) return errors::Wrap("builder errors", errors::Join(errors));
  bool mainOutput = false;
  for (const auto* list : {&config.audioBuses, &config.eventBuses}) {
    for (const auto& b : *list) {
      if (b.Direction == DirectionOutput && b.BusType == TypeMain) {
        mainOutput = true;
        break;
      }
    }
    if (mainOutput) break;
  }
  if (!mainOutput) return ErrNoMainOutputBus;
  for (const auto& b : config.audioBuses) {
    if (b.ChannelCount <= 0) {
      return errors::WithCause(
          text::Sprintf("%s %d for bus ", ErrInvalidChannelCount.Text().c_str(), b.ChannelCount) + text::Quote(b.Name),
          ErrInvalidChannelCount);
    }
    if (b.ChannelCount > MaxChannelsPerBus) {
      return errors::WithCause(text::Sprintf("%s: %d exceeds %d for bus ", ErrChannelCountTooHigh.Text().c_str(),
                                             b.ChannelCount, MaxChannelsPerBus) +
                                   text::Quote(b.Name),
                               ErrChannelCountTooHigh);
    }
  }
  return {};
}

std::pair<Configuration, Error> Builder::Build() const { return {config, Validate()}; }

Configuration Builder::MustBuild() const {
  auto [cfg, err] = Build();
  if (err) errors::Panic(err);
  return cfg;
}

Configuration NewEffectStereo() { return NewBuilder().WithStereoInput("Stereo In").WithStereoOutput("Stereo Out").MustBuild(); }

Configuration Stereo() {
  Configuration c;
  c.audioBuses.push_back(newInfo("Stereo In", MediaTypeAudio, DirectionInput, 2, TypeMain));
  c.audioBuses.push_back(newInfo("Stereo Out", MediaTypeAudio, DirectionOutput, 2, TypeMain));
  return c;
}

}  // namespace nuvrel::bus
