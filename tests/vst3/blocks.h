#pragma once
#include <memory>
#include <vector>

#include "tests/vst3/host_fixture.h"

namespace nuvrel::hosttest {

// Blocks of every shape the process call handles, prepared before any counting starts.
inline std::vector<std::unique_ptr<rh::ProcessBuffers>> blocks() {
  std::vector<std::unique_ptr<rh::ProcessBuffers>> list;
  for (int k = 0; k < 4; ++k) {
    auto b = std::make_unique<rh::ProcessBuffers>(256);
    b->FillInputs(0.25f);
    b->OutputEvents();
    auto& ctx = b->Context();
    ctx.state = sv::ProcessContext::kPlaying | sv::ProcessContext::kTempoValid;
    ctx.tempo = 120;
    if (k > 0) {
      b->InputChanges().Add(0, 0, 0.1 * k).Add(0, 64 * k, 0.2).Add(1, 100, 0.5).Add(1, 100, 0.6);
      b->InputEvents().Add(rh::NoteOn(10 * k, 1, 60, 0.8f)).Add(rh::NoteOff(200, 1, 60, 0.0f));
    }
    list.push_back(std::move(b));
  }
  return list;
}

}  // namespace nuvrel::hosttest
