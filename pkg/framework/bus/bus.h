#pragma once
// Audio and event buses a plug-in declares once, when its processor is created.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pkg/errors/errors.h"

namespace nuvrel::bus {

using errors::Error;

inline constexpr int32_t MediaTypeAudio = 0;
inline constexpr int32_t MediaTypeEvent = 1;
inline constexpr int32_t DirectionInput = 0;
inline constexpr int32_t DirectionOutput = 1;
inline constexpr int32_t TypeMain = 0;
inline constexpr int32_t TypeAux = 1;
inline constexpr int32_t MaxChannelsPerBus = 32;

extern const Error ErrBusNotFound;
extern const Error ErrNoMainOutputBus;
extern const Error ErrInvalidChannelCount;
extern const Error ErrChannelCountTooHigh;

struct Info {
  int32_t MediaType = MediaTypeAudio;
  int32_t Direction = DirectionInput;
  int32_t ChannelCount = 0;
  std::string Name;
  int32_t BusType = TypeMain;
  bool IsActive = true;

  bool Active() const { return active ? active->load(std::memory_order_acquire) : IsActive; }
  bool DefaultActive() const { return defaultActive; }
  bool HasSharedFlag() const { return active != nullptr; }

  bool defaultActive = true;
  // Shared by every copy of the bus, so activation is seen by all of them.
  std::shared_ptr<std::atomic<bool>> active;
};

Info newInfo(std::string name, int32_t mediaType, int32_t direction, int32_t channels, int32_t busType);

class Configuration {
 public:
  int32_t GetBusCount(int32_t mediaType, int32_t direction) const;
  // A copy with IsActive read from the shared flag; none when there is no such bus.
  std::optional<Info> GetBusInfo(int32_t mediaType, int32_t direction, int32_t index) const;
  Error SetBusActive(int32_t mediaType, int32_t direction, int32_t index, bool active);

  std::vector<Info> audioBuses;
  std::vector<Info> eventBuses;

 private:
  const Info* findBus(int32_t mediaType, int32_t direction, int32_t index) const;
};

class Builder {
 public:
  Builder& WithAudioInput(std::string name, int32_t channels);
  Builder& WithAudioOutput(std::string name, int32_t channels);
  Builder& WithStereoInput(std::string name) { return WithAudioInput(std::move(name), 2); }
  Builder& WithStereoOutput(std::string name) { return WithAudioOutput(std::move(name), 2); }
  Builder& WithEventInput(std::string name, int32_t channels);
  Builder& WithEventOutput(std::string name, int32_t channels);
  Builder& WithBus(Info info);  // any bus, as given (for auxiliary buses)
  Error Validate() const;
  std::pair<Configuration, Error> Build() const;
  Configuration MustBuild() const;  // a validation error is a fatal fault

  Configuration config;
  std::vector<Error> errors;
};

Builder NewBuilder();
Configuration NewEffectStereo();
inline Configuration EffectStereo() { return NewEffectStereo(); }
Configuration Stereo();

}  // namespace nuvrel::bus
