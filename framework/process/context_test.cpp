#include "framework/process/context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tests/support/alloc_counter.h"

namespace nuvrel::process {
namespace {

class ContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registry = param::NewRegistry();
    ASSERT_FALSE(registry->Add({param::New(1, "One").Build(), param::New(2, "Two").Build()}));
    registry->Get(1)->SetNormalized(0.5);
    registry->Get(2)->SetNormalized(0.5);
  }
  std::shared_ptr<param::Registry> registry;
};

TEST_F(ContextTest, NewContextSizes) {
  struct Case {
    int32_t maxBlock;
    int store;
  };
  const Case cases[] = {{32, 128}, {512, 512}, {8192, 8192}, {65536, 16384}, {-4, 128}};
  for (const Case& c : cases) {
    Context ctx(c.maxBlock, registry.get());
    EXPECT_EQ(ctx.ParameterChangeCapacity(), c.store) << c.maxBlock;
    EXPECT_FALSE(ctx.HasParameterChanges());
    EXPECT_FALSE(ctx.HasNumSamples());
    EXPECT_FALSE(ctx.Transport.IsPlaying);
    EXPECT_EQ(ctx.Transport.Tempo, 0);
    EXPECT_EQ(ctx.Buses, nullptr);
    EXPECT_EQ(ctx.Events().Input().Len(), 0u);
    EXPECT_EQ(ctx.Events().Output().Len(), 0u);
  }
  EXPECT_EQ(NewContext(65536, nullptr)->ParameterChangeCapacity(), maxParameterChanges);
}

TEST_F(ContextTest, NumSamples) {
  std::vector<float> a(64), b(32);
  struct Case {
    const char* name;
    std::vector<Channel> in, out;
    int32_t want;
  };
  const Case cases[] = {
      {"nothing", {}, {}, 0},
      {"output only", {}, {Channel(a)}, 64},
      {"empty input channel", {Channel()}, {Channel(a)}, 64},
      {"input first", {Channel(b)}, {Channel(a)}, 32},
      {"empty output channel", {}, {Channel()}, 0},
  };
  for (const Case& c : cases) {
    Context ctx(64, nullptr);
    ctx.Input = c.in;
    ctx.Output = c.out;
    EXPECT_EQ(ctx.NumSamples(), c.want) << c.name;
  }
  Context ctx(64, nullptr);
  ctx.Output = {Channel(a)};
  ctx.SetNumSamples(-5);
  EXPECT_TRUE(ctx.HasNumSamples());
  EXPECT_EQ(ctx.NumSamples(), 0);
  ctx.SetNumSamples(17);
  EXPECT_EQ(ctx.NumSamples(), 17);
}

TEST_F(ContextTest, ClearZeroesOutputsOnly) {
  std::vector<float> in(8, 1.0f), l(8, 2.0f), r(5, 3.0f);
  Context ctx(8, nullptr);
  ctx.Input = {Channel(in)};
  ctx.Output = {Channel(l), Channel(r)};
  ctx.SetNumSamples(2);
  ctx.Clear();
  for (float s : l) EXPECT_EQ(s, 0.0f);
  for (float s : r) EXPECT_EQ(s, 0.0f);
  for (float s : in) EXPECT_EQ(s, 1.0f);
}

TEST_F(ContextTest, FullStoreCoalescesIntoLatestSameIDOrDrops) {
  Context ctx(32, registry.get());
  ASSERT_EQ(ctx.ParameterChangeCapacity(), 128);
  for (int i = 0; i < 128; ++i) ctx.AddParameterChange(uint32_t(i % 4), i / 128.0, i);
  ASSERT_EQ(ctx.GetParameterChanges().size(), 128u);

  ctx.AddParameterChange(1, 0.99, 500);
  auto changes = ctx.GetParameterChanges();
  EXPECT_EQ(changes.size(), 128u);
  EXPECT_EQ(ctx.CoalescedParameterChanges(), 1);
  EXPECT_EQ(changes[125].ParamID, 1u);  // the last stored change of ID 1
  EXPECT_EQ(changes[125].Value, 0.99);
  EXPECT_EQ(changes[125].SampleOffset, 500);
  EXPECT_EQ(changes[121].Value, 121 / 128.0);

  const std::vector<ParameterChange> before(changes.begin(), changes.end());
  ctx.AddParameterChange(77, 0.5, 3);
  EXPECT_EQ(ctx.DroppedParameterChanges(), 1);
  EXPECT_EQ(ctx.CoalescedParameterChanges(), 1);
  changes = ctx.GetParameterChanges();
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(changes[i].ParamID, before[i].ParamID);
    EXPECT_EQ(changes[i].Value, before[i].Value);
    EXPECT_EQ(changes[i].SampleOffset, before[i].SampleOffset);
  }

  ctx.ResetParameterChanges();
  EXPECT_FALSE(ctx.HasParameterChanges());
  EXPECT_EQ(ctx.GetParameterChanges().size(), 0u);
  EXPECT_EQ(ctx.CoalescedParameterChanges(), 0);
  EXPECT_EQ(ctx.DroppedParameterChanges(), 0);
}

TEST(ShareChangeStore, DenseQueuesGiveUpPointsFirst) {
  struct row {
    const char* what;
    std::vector<int32_t> points;
    int32_t capacity;
    std::vector<int32_t> keep;
  };
  const row rows[] = {
      {"room for all", {3, 5}, 8, {3, 5}},
      {"four per-sample queues", {300, 300, 300, 300}, 512, {128, 128, 128, 128}},
      {"the sparse queue keeps all", {2, 600, 600}, 512, {2, 255, 255}},
      {"leftover to the first cut queues", {10, 10, 10}, 10, {4, 3, 3}},
      {"more queues than entries", {5, 5, 5}, 2, {1, 1, 0}},
      {"no room", {4}, 0, {0}},
  };
  for (const row& r : rows) {
    std::vector<int32_t> keep = r.points;
    ShareChangeStore(keep, r.capacity);
    EXPECT_EQ(keep, r.keep) << r.what;
  }
}

TEST(ShareChangeStore, KeptPointsSpreadAndEndWithTheLast) {
  std::vector<int32_t> kept;
  for (int32_t k = 0; k < 4; ++k) kept.push_back(KeptPoint(k, 4, 10));
  EXPECT_EQ(kept, (std::vector<int32_t>{1, 4, 6, 9}));
  EXPECT_EQ(KeptPoint(0, 1, 300), 299);
  EXPECT_EQ(KeptPoint(2, 5, 5), 2) << "a queue that keeps everything keeps it in order";
}

TEST_F(ContextTest, SortIsStableByOffset) {
  Context ctx(32, registry.get());
  ctx.AddParameterChange(1, 0.1, 5);
  ctx.AddParameterChange(2, 0.2, 0);
  ctx.AddParameterChange(3, 0.3, 5);
  ctx.AddParameterChange(4, 0.4, 0);
  ctx.SortParameterChanges();
  auto c = ctx.GetParameterChanges();
  ASSERT_EQ(c.size(), 4u);
  const uint32_t ids[] = {2, 4, 1, 3};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(c[i].ParamID, ids[i]) << i;
}

// Large stores go through the merge passes; compare with a reference stable sort.
TEST_F(ContextTest, SortIsStableOnFullStores) {
  for (int n : {2, 31, 32, 33, 100, 1000, 16384}) {
    Context ctx(16384, nullptr);
    uint32_t seed = uint32_t(n);
    std::vector<ParameterChange> want;
    for (int i = 0; i < n; ++i) {
      seed = seed * 1664525u + 1013904223u;
      const int32_t offset = int32_t(seed >> 24) % 40 - 4;
      ctx.AddParameterChange(uint32_t(i), 0, offset);
      want.push_back({uint32_t(i), 0, offset});
    }
    std::stable_sort(want.begin(), want.end(),
                     [](const ParameterChange& a, const ParameterChange& b) { return a.SampleOffset < b.SampleOffset; });
    ctx.SortParameterChanges();
    auto got = ctx.GetParameterChanges();
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      ASSERT_EQ(got[i].ParamID, want[i].ParamID) << "n=" << n << " i=" << i;
      ASSERT_EQ(got[i].SampleOffset, want[i].SampleOffset);
    }
  }
}

TEST_F(ContextTest, EventOperations) {
  Context ctx(32, nullptr);
  midi::Event e;
  e.Type = midi::EventTypeNoteOn;
  for (int32_t off : {9, 3, 9, 1}) {
    e.Offset = off;
    ctx.AddInputEvent(e);
    ctx.AddOutputEvent(e);
  }
  std::vector<midi::Event> in, out;
  ctx.AppendInputEvents(in);
  ctx.AppendOutputEvents(out);
  ASSERT_EQ(in.size(), 4u);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].Offset, 1);
  EXPECT_EQ(out[3].Offset, 9);
  ctx.ClearInputEvents();
  EXPECT_EQ(ctx.Events().Input().Len(), 0u);
  EXPECT_EQ(ctx.Events().Output().Len(), 4u);
  ctx.AddInputEvent(e);
  ctx.ClearOutputEvents();
  EXPECT_EQ(ctx.Events().Input().Len(), 1u);
  EXPECT_EQ(ctx.Events().Output().Len(), 0u);
  ctx.ClearAllEvents();
  EXPECT_EQ(ctx.Events().Input().Len(), 0u);
  ctx.ReserveOutputEvents(1000);
  EXPECT_GE(ctx.Events().Output().Capacity(), 1000u);
  ctx.ReserveOutputEvents(-1);
  EXPECT_GE(ctx.Events().Output().Capacity(), 1000u);
}

TEST(TransportInfoTest, SamplesPerBeat) {
  struct Case {
    bool has;
    double tempo, want;
  };
  const Case cases[] = {{true, 120, 24000}, {false, 120, 0}, {true, 0, 0}, {true, -60, 0},
                        {true, std::numeric_limits<double>::quiet_NaN(), 0}, {true, 60, 48000}};
  for (const Case& c : cases) {
    TransportInfo t;
    t.HasTempo = c.has;
    t.Tempo = c.tempo;
    EXPECT_EQ(t.GetSamplesPerBeat(48000), c.want) << c.has << " " << c.tempo;
  }
}

// What the bridge does on the audio thread for every block, as a processor would see it.
TEST_F(ContextTest, PerBlockWorkDoesNotAllocate) {
  Context ctx(256, registry.get());
  std::vector<float> l(256), r(256);
  ctx.Input.reserve(2);
  ctx.Output.reserve(2);
  std::vector<midi::Event> out;
  out.reserve(128);
  midi::Event note;
  note.Type = midi::EventTypeNoteOn;

  testsupport::AllocationGuard guard;
  for (int block = 0; block < 4; ++block) {
    ctx.ResetParameterChanges();
    ctx.ClearAllEvents();
    ctx.Input.clear();
    ctx.Output.clear();
    ctx.SetNumSamples(256);
    ctx.Input.push_back(Channel(l));
    ctx.Output.push_back(Channel(r));
    for (int i = 0; i < 300; ++i) ctx.AddParameterChange(uint32_t(1 + i % 3), i / 300.0, (i * 7919) % 256);
    ctx.AddParameterChange(99, 0.5, 0);
    ctx.SortParameterChanges();
    for (const ParameterChange& c : ctx.GetParameterChanges()) {
      if (param::Parameter* p = ctx.ParameterOf(c)) p->SetNormalized(c.Value);
    }
    for (int i = 0; i < 100; ++i) {
      note.Offset = (i * 31) % 256;
      ctx.AddInputEvent(note.ShiftOffset(1));
      ctx.AddOutputEvent(note);
    }
    out.clear();
    ctx.AppendOutputEvents(out);
    ctx.ReserveOutputEvents(64);
    (void)ctx.NumSamples();
    ctx.Clear();
  }
  guard.Stop();
  EXPECT_EQ(guard.Allocations(), 0u);
  EXPECT_GT(ctx.CoalescedParameterChanges(), 0);
  EXPECT_GT(ctx.DroppedParameterChanges(), 0);
}

}  // namespace
}  // namespace nuvrel::process
