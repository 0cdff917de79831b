#include "vst3/wrapper/instances.h"

#include <gtest/gtest.h>

#include <cmath>

#include "framework/plugin/base.h"
#include "framework/plugin/guard.h"
#include "vst3/wrapper/component.h"
#include "vst3/wrapper/forward.h"

namespace nuvrel::plugin {
namespace {

struct silent : framework::BaseProcessor {
  void ProcessAudio(process::Context&) override {}
};

uint64_t create() {
  auto h = newInstance(std::make_unique<silent>());
  EXPECT_TRUE(h.has_value());
  return h ? *h : 0;
}

// The table is process-wide; this binary creates its first instances here.
TEST(Instances, HandlesCountUpAndAreNeverReused) {
  const uint64_t a = create(), b = create(), c = create();
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 2u);
  EXPECT_EQ(c, 3u);
  ASSERT_NE(getComponent(a), nullptr);
  EXPECT_EQ(getComponent(a)->id, a);
  ReleaseComponent(a);
  EXPECT_EQ(create(), 4u);

  // A stale handle finds nothing; every call answers its no-instance value.
  EXPECT_EQ(getComponent(a), nullptr);
  EXPECT_EQ(ComponentInitialize(a, nullptr), abi::kResultFalse);
  EXPECT_EQ(AudioProcessOn(ProcessTarget(a), nullptr), abi::kResultFalse);
  EXPECT_EQ(ComponentGetBusCount(a, 0, 0), 0);
  EXPECT_EQ(EditControllerNormalizedParamToPlain(a, 0, 0.25), 0.25);
  EXPECT_EQ(EditControllerGetParamNormalized(a, 0), 0.0);
  ReleaseComponent(a);  // twice: nothing happens
  EXPECT_EQ(unregisterComponent(0), nullptr);
  EXPECT_EQ(unregisterComponent(99), nullptr);
  EXPECT_EQ(getComponent(0), nullptr);
}

// Deactivation empties the current context before the processor hears of it.
TEST(Instances, DeactivationClearsTheContextFirst) {
  struct watcher : framework::BaseProcessor {
    void ProcessAudio(process::Context&) override {}
  };
  auto p = std::make_unique<watcher>();
  watcher* w = p.get();
  auto h = newInstance(std::move(p));
  ASSERT_TRUE(h.has_value());
  componentImpl* c = getComponent(*h)->component.get();
  const abi::ProcessSetup setup{abi::kRealtime, abi::kSample32, 64, 48000};
  ASSERT_FALSE(c->SetupProcessing(&setup));
  process::Context* ctx = c->currentContext();
  std::string seen;
  w->onSetActive = [&](bool on) {
    std::vector<midi::Event> in, out;
    ctx->AppendInputEvents(in);
    ctx->AppendOutputEvents(out);
    seen += std::string(on ? "on:" : "off:") + (ctx->HasParameterChanges() ? "changes," : "") +
            (in.empty() ? "" : "in,") + (out.empty() ? "" : "out,") + ";";
    return errors::Error{};
  };
  const auto fill = [&] {
    ctx->AddParameterChange(0, 0.5, 3);
    midi::Event e;
    e.Type = midi::EventTypeNoteOn;
    ctx->AddInputEvent(e);
    ctx->AddOutputEvent(e);
  };
  fill();
  EXPECT_FALSE(c->SetActive(true));
  fill();
  EXPECT_FALSE(c->SetActive(false));
  EXPECT_EQ(seen, "on:changes,in,out,;off:;");
  ReleaseComponent(*h);
}

TEST(Guard, LogsLabelFaultAndStack) {
  testing::internal::CaptureStderr();
  const int got = Guard<int>("SomeCall", 7, []() -> int { errors::Panic(errors::New("broken asset")); });
  const std::string text = testing::internal::GetCapturedStderr();
  EXPECT_EQ(got, 7);
  EXPECT_EQ(text.rfind("nuvrel: panic in SomeCall: broken asset\n", 0), 0u) << text;
  EXPECT_GT(std::count(text.begin(), text.end(), '\n'), 2) << "a stack trace follows";

  testing::internal::CaptureStderr();
  GuardVoid("Other", [] { throw 42; });
  EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("nuvrel: panic in Other: unknown fault\n", 0), 0u);
}

TEST(Speakers, ArrangementFromChannelCount) {
  const struct {
    int32_t n;
    uint64_t want;
  } cases[] = {{1, 0x80000}, {2, 0x3}, {3, 0x7}, {4, 0x33}, {5, 0x37}, {6, 0x3F},
               {7, 0x637}, {8, 0x63F}, {9, 0x1FF}, {63, (uint64_t(1) << 63) - 1}, {64, ~uint64_t(0)}};
  for (const auto& c : cases) EXPECT_EQ(speakerArrangement(c.n), c.want) << c.n;
}

TEST(Notes, VelocityToMIDI) {
  const struct {
    float v;
    uint8_t want;
  } cases[] = {{1.0f, 127}, {0.5f, 64}, {-0.1f, 0}, {std::nanf(""), 0}, {1.2f, 127}, {0.0f, 0}};
  for (const auto& c : cases) EXPECT_EQ(velocityToMIDI(c.v), c.want) << c.v;
}

}  // namespace
}  // namespace nuvrel::plugin
