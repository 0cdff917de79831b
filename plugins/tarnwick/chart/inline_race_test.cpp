// The inline display's two threads at once, for the thread sanitizer: the host's UI thread
// renders while the audio thread plays, takes automation and asks the cue.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "framework/process/context.h"
#include "plugins/tarnwick/chart/inline_display.h"
#include "plugins/tarnwick/engine/effect_test.h"
#include "plugins/tarnwick/engine/processor.h"

namespace tarnwick {
namespace {

namespace process = nuvrel::process;

TEST(InlineDisplay, RendersWhileTheAudioRuns) {
  for (int edition : {archiveEditor, feldspanZIP}) {
    SCOPED_TRACE(testing::Message() << "edition " << edition);
    constexpr int block = 128;
    fresh live(edition);
    ASSERT_FALSE(live.owner->Initialize(48000, block));
    ASSERT_FALSE(live.owner->SetActive(true));
    inlineDisplay display(48000);
    redrawCue cue(*live.p, 48000);
    std::atomic<int> rendered{0};
    std::atomic<bool> done{false};
    int told = 0;

    std::thread audio([&] {
      auto ctx = process::NewContext(block, &live.owner->GetParameters());
      stereo in = noise(block, 3);
      stereo out{std::vector<float>(block), std::vector<float>(block)};
      // Automation moves a drive every block and the crossover now and then, until the UI has
      // painted a few pictures of it.
      for (int i = 0; i < 400 || rendered.load() < 4; i++) {
        hostSets(*live.owner, lowDriveID, (i % 50) / 50.0, true);
        if (i % 64 == 0) hostSets(*live.owner, frequencyID, (i % 320) / 320.0, true);
        ctx->Input = {in[0], in[1]};
        ctx->Output = {out[0], out[1]};
        ctx->SetNumSamples(block);
        live.owner->ProcessAudio(*ctx);
        told += cue.Due(*live.p, block);
      }
      done = true;
    });
    while (!done.load()) {
      if (display.Render(*live.p, 120, 48).data != nullptr) rendered++;
    }
    audio.join();
    EXPECT_GE(rendered.load(), 4);
    EXPECT_GT(told, 0);
  }
}

}  // namespace
}  // namespace tarnwick
