#pragma once
// The processor tests that run audio start from: a processor a host has set up and activated.
// Kept apart from effect_test.h, which the benchmarks include and which therefore stays free of
// GoogleTest.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/process/context.h"
#include "plugins/tarnwick/engine/effect_test.h"
#include "plugins/tarnwick/engine/processor.h"

namespace tarnwick {

// A processor as a host runs it: set up for blocks of at most `block` frames, activated, its
// values set through the host's road; each test feeds it in a way of its own.
struct activated {
  explicit activated(int edition, double rate = 48000, int block = 512)
      : owner(NewPlugin(edition)->CreateProcessor()),
        p(&effectOf(*owner)),
        block(block),
        ctx(nuvrel::process::NewContext(block, &owner->GetParameters())) {
    EXPECT_FALSE(owner->Initialize(rate, block));
    EXPECT_FALSE(owner->SetActive(true));
  }

  // As a host sets a plain value: quantized, and counted as edited by the legacy edition.
  void set(uint32_t id, double plain) { hostSets(*p, id, p->controls[id]->Normalize(plain)); }

  std::unique_ptr<nuvrel::plugin::Processor> owner;
  processor* p;
  int block;
  std::unique_ptr<nuvrel::process::Context> ctx;
  // The host's input is copied here first, so that it stays read-only.
  std::array<std::vector<float>, 2> scratch;
};

}  // namespace tarnwick
