// A host may save state while the audio thread runs the instance (the state save has a threading
// class of its own): every save is a whole state that loads, whatever the run was doing. A host
// with a mixer strip asks for the inline display's picture from its UI thread while runs go on
// and call its queue_draw. Built with the thread sanitizer, this also shows that the threads
// share nothing but atomics.
#include <gtest/gtest.h>
#include <lv2/atom/atom.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/lv2/classes.h"
#include "tests/lv2/host.h"

namespace nuvrel::lv2test {
namespace {

// The host's audio thread while it is in scope: runs of 64 frames, in place and not, with the
// crossover and both drives moving.
class audioThread {
 public:
  explicit audioThread(Host& h) : h_(h), in_(TestSignal(4096, 48000)), out_(in_), thread_([this] { run(); }) {}
  ~audioThread() {
    done_.store(true, std::memory_order_release);
    thread_.join();
  }

 private:
  void run() {
    float* frequency = &h_.Control("frequency");
    float* order = &h_.Control("order");
    float* low = &h_.Control("low_distortion");
    float* high = &h_.Control("high_distortion");
    for (uint32_t k = 0; !done_.load(std::memory_order_acquire); ++k) {
      *frequency = 100.0f + float(k % 50) * 200.0f;
      *order = 2.0f + float(k % 7);
      *low = float(k % 11) * 9.0f;
      *high = float(k % 13) * 7.0f;
      h_.Run(in_, out_, (k * 64) % 4032, 64, k % 2 == 0);
    }
  }

  Host& h_;
  const Signal in_;
  Signal out_;
  std::atomic<bool> done_{false};
  std::thread thread_;  // last: it runs on everything above
};

TEST(LV2ConcurrencyTest, StateSavesBesideRunsAreWhole) {
  for (const char* uri : uris) {
    SCOPED_TRACE(uri);
    Host h(uri);
    h.Activate();
    Host loader(uri);
    audioThread audio(h);
    for (int i = 0; i < 200; ++i) {
      const auto bytes = h.SavedBytes();
      ASSERT_TRUE(bytes.has_value());
      EXPECT_EQ(loader.RestoreBytes(*bytes, World::Get().Ids().Map(LV2_ATOM__Chunk)), LV2_STATE_SUCCESS);
    }
  }
}

TEST(LV2ConcurrencyTest, PicturesBesideRunsHaveTheSizeAskedFor) {
  for (const char* uri : uris) {
    SCOPED_TRACE(uri);
    Host h(uri, 48000, {.queueDraw = true});
    h.Activate();
    {
      audioThread audio(h);
      // Two places at two sizes, as a strip and a plug-in window show it.
      for (int i = 0; i < 12; ++i) {
        const bool strip = i % 2 == 0;
        const lv2::InlineDisplaySurface* s = h.RenderInline(strip ? 120 : 300, strip ? 1000 : 60);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->width, strip ? 120 : 300);
        EXPECT_EQ(s->height, strip ? 48 : 60);
        EXPECT_EQ(s->stride, 4 * s->width);
      }
    }
    EXPECT_GT(h.QueueDraws(), 0);
  }
}

}  // namespace
}  // namespace nuvrel::lv2test
