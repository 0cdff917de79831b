#include "framework/plugin/base.h"

namespace nuvrel::framework {

BaseProcessor::BaseProcessor(std::optional<bus::Configuration> config)
    : params(param::NewRegistry()), buses(config ? std::move(*config) : bus::Stereo()) {}

errors::Error BaseProcessor::Initialize(double rate, int32_t maxBlockSize) {
  sampleRate = rate;
  if (onInitialize) return onInitialize(rate, maxBlockSize);
  return {};
}

errors::Error BaseProcessor::SetActive(bool active) {
  if (!active && onReset) onReset();
  if (onSetActive) return onSetActive(active);
  return {};
}

}  // namespace nuvrel::framework
