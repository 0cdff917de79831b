#pragma once
// Audio and event buses a plug-in declares once, when its processor is created.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/errors/errors.h"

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
  bool IsActive = true;  // used only when the bus has no shared flag

  bool Active() const { return active ? active->load(std::memory_order_acquire) : IsActive; }
  bool DefaultActive() const { return defaultActive; }
  bool HasSharedFlag() const { return active != nullptr; }

  bool defaultActive = true;
  // Shared by every copy of the bus, so activation is seen by all of them.
  std::shared_ptr<std::atomic<bool>> active;
};

// Active and active by default, with a shared activation flag.
Info newInfo(std::string name, int32_t mediaType, int32_t direction, int32_t channels, int32_t busType);

// Buses are stored by value; copies of a configuration share their activation flags.
class Configuration {
 public:
  // 0 for an unknown media type.
  int32_t GetBusCount(int32_t mediaType, int32_t direction) const;
  // The index-th bus of that media type and direction, with IsActive read from the shared
  // flag; none when there is no such bus.
  std::optional<Info> GetBusInfo(int32_t mediaType, int32_t direction, int32_t index) const;
  Error SetBusActive(int32_t mediaType, int32_t direction, int32_t index, bool active);

  std::vector<Info> audioBuses;
  std::vector<Info> eventBuses;

 private:
  const std::vector<Info>* buses(int32_t mediaType) const;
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
  // Any bus as given, for auxiliary ones; one without a shared flag gets a fresh flag.
  Builder& WithBus(Info info);
  // The first failure.
  Error Validate() const;
  std::pair<Configuration, Error> Build() const;
  // A validation error is a fault.
  Configuration MustBuild() const;

  Configuration config;
  std::vector<Error> errors;
};

Builder NewBuilder();
// One 2-channel main input "Stereo In" and one 2-channel main output "Stereo Out".
Configuration NewEffectStereo();
inline Configuration EffectStereo() { return NewEffectStereo(); }
// The same buses without validation.
Configuration Stereo();

}  // namespace nuvrel::bus
