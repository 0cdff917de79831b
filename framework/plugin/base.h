#pragma once
// The building block most processors embed: a registry, a bus layout, the last sample rate and
// optional hooks. A processor deriving from it only has to supply ProcessAudio.
#include <functional>
#include <memory>
#include <optional>

#include "framework/bus/bus.h"
#include "framework/param/param.h"
#include "framework/plugin/contract.h"

namespace nuvrel::framework {

class BaseProcessor : public plugin::Processor {
 public:
  // The Stereo layout when no configuration is given.
  explicit BaseProcessor(std::optional<bus::Configuration> config = std::nullopt);

  const bus::Configuration* GetBuses() override { return &buses; }
  int32_t GetLatencySamples() override { return 0; }
  param::Registry& GetParameters() override { return *params; }
  param::Registry& Parameters() { return *params; }
  int32_t GetTailSamples() override { return 0; }
  errors::Error Initialize(double rate, int32_t maxBlockSize) override;
  errors::Error SetActive(bool active) override;
  double SampleRate() const { return sampleRate; }
  void OnReset(std::function<void()> f) { onReset = std::move(f); }

  std::shared_ptr<param::Registry> params;
  bus::Configuration buses;
  double sampleRate = 0;
  std::function<errors::Error(double, int32_t)> onInitialize;
  std::function<errors::Error(bool)> onSetActive;
  std::function<void()> onReset;
};

}  // namespace nuvrel::framework
