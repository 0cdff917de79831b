#include "plugins/tarnwick/lv2/classes.h"

#include <memory>
#include <span>

#include "plugins/tarnwick/chart/inline_display.h"
#include "plugins/tarnwick/engine/processor.h"
#include "plugins/tarnwick/engine/tarnwick.h"

namespace tarnwick {

namespace {

namespace lv2 = nuvrel::lv2;

// The chart's picture of the live processor in a host's mixer strip, and the cue that tells the
// host when to ask for it again.
class mixerPicture final : public lv2::InlineDisplay {
 public:
  mixerPicture(const processor& p, double rate) : live(p), display(rate), cue(live, rate) {}

  lv2::InlineDisplaySurface Render(uint32_t maxWidth, uint32_t maxHeight) override {
    const inlinePicture pic = display.Render(live, maxWidth, maxHeight);
    return {pic.data, pic.width, pic.height, pic.stride};
  }
  bool Due(uint32_t frames) override { return cue.Due(live, frames); }

 private:
  processorView live;
  inlineDisplay display;
  redrawCue cue;
};

std::vector<lv2::AudioPort> audioPorts(std::span<const lv2AudioPort> ports) {
  std::vector<lv2::AudioPort> list;
  for (const lv2AudioPort& p : ports) list.push_back({p.symbol, p.name});
  return list;
}

}  // namespace

std::vector<lv2::Class> LV2Classes() {
  std::vector<lv2::Class> list;
  for (const edition& e : editions) {
    lv2::Class c{
        .uri = lv2URIs[size_t(e.number)],
        .plugin = NewPlugin(e.number),
        .inputs = audioPorts(lv2Inputs),
        .outputs = audioPorts(lv2Outputs),
        .controls = {},
        .inlineDisplay = [](nuvrel::plugin::Processor& p, double rate) -> std::unique_ptr<lv2::InlineDisplay> {
          return std::make_unique<mixerPicture>(effectOf(p), rate);
        },
    };
    for (uint32_t id = 0; id < controlCount; ++id) c.controls.push_back({id, lv2Symbols[id]});
    list.push_back(std::move(c));
  }
  return list;
}

}  // namespace tarnwick
