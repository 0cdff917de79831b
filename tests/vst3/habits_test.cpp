// The product under the habits of real DAWs: a host-side cache of parameter values that only
// edits, restarts and (for some hosts) output changes refresh, program picks from a host's preset
// menu, cached values written back, every saved value written back after a state load, and
// automation dense enough to overflow the change store.
#include <cstring>
#include <string>
#include <vector>

#include "tests/vst3/product_fixture.h"
#include "tools/vst3host/habits.h"

namespace nuvrel::hosttest {
namespace {

constexpr sb::int32 blockSize = 512;
constexpr sb::int32 switchAt = 100;
constexpr sv::ParamID lowDriveID = 2;

class HabitsTest : public ProductTest {
 protected:
  static inline const Edition* programEditions[] = {&editions[0], &editions[1]};

  // Program 0 and program 1 hold different values for every control, program 0 selected.
  static rh::Instance twoPrograms(const Edition& e, sb::FUnknown* context = nullptr) {
    rh::Instance i = prepared(e, blockSize, 48000, context);
    auto* c = i.controller.Get();
    const double program0[] = {0.3, 0.5, 0.9, 0.7};
    const double program1[] = {0.8, 0.1, 0.2, 0.4};
    for (sb::int32 id = 0; id < controlCount; ++id) c->setParamNormalized(sv::ParamID(id), program0[id]);
    c->setParamNormalized(programID, 0.5);
    for (sb::int32 id = 0; id < controlCount; ++id) c->setParamNormalized(sv::ParamID(id), program1[id]);
    c->setParamNormalized(programID, 0.0);
    return i;
  }

  static sb::tresult process(rh::Instance& i, rh::ProcessBuffers& b) {
    fillSine(b, 0.5, 330, 48000);
    return i.Process(b);
  }

  // The outputs of two blocks, one after the other.
  static std::vector<float> joined(rh::ProcessBuffers& first, rh::ProcessBuffers& second) {
    std::vector<float> out = outputs(first);
    const std::vector<float> o = outputs(second);
    out.insert(out.end(), o.begin(), o.end());
    return out;
  }
  // Two blocks of a sine.
  static std::vector<float> twoBlocks(rh::Instance& i, rh::ProcessBuffers& first, rh::ProcessBuffers& second) {
    EXPECT_EQ(process(i, first), sb::kResultOk);
    EXPECT_EQ(process(i, second), sb::kResultOk);
    return joined(first, second);
  }

  static void expectCacheCurrent(rh::Instance& i, const rh::ParameterCache& cache) {
    for (const auto& [id, v] : cache.Values())
      EXPECT_EQ(v, i.controller->getParamNormalized(id)) << "the host's cache of parameter " << id;
  }
};

// A program picked by any host's route leaves every host's controls showing the program's
// values, and the sound is the program's even once the host writes back what it believes.
TEST_F(HabitsTest, ProgramPicksReachTheHostsControls) {
  enum class Pick { menuWhileRunning, controllerWhileRunning, automationInTheBlock, whileStopped };
  const struct {
    const char* name;
    rh::CacheHabit habit;
    bool writesBackNextBlock;  // the cached value of every parameter, at sample 0
    const char* hostName = nullptr;  // what its host context says, when it hands one
  } hosts[] = {
      {"controls refreshed only by edits and restarts, at once", {false, true}, false},
      {"the same, writing its cache back with the next block", {false, true}, true},
      {"output changes read, restarts caught up later, cache written back", {true, false}, true},
      {"Ardour 7.3: a pick under the lock its restart takes", {false, true, true}, true, "Ardour"},
  };
  const struct {
    const char* name;
    Pick pick;
  } picks[] = {
      {"preset menu: setParamNormalized and the same point in the next block", Pick::menuWhileRunning},
      {"setParamNormalized while processing runs", Pick::controllerWhileRunning},
      {"automation of the program parameter", Pick::automationInTheBlock},
      {"setParamNormalized while stopped", Pick::whileStopped},
  };
  for (const Edition* e : programEditions) {
    for (const auto& pick : picks) {
      // The program's sound as a host that sends nothing back hears it.
      rh::Instance reference = twoPrograms(*e);
      rh::ProcessBuffers refFirst(blockSize), refSecond(blockSize);
      if (pick.pick == Pick::automationInTheBlock) {
        run(reference);
        refFirst.InputChanges().Add(programID, switchAt, 0.5);
      } else {
        reference.controller->setParamNormalized(programID, 0.5);
        run(reference);
      }
      const std::vector<float> want = twoBlocks(reference, refFirst, refSecond);
      const std::vector<double> program1 = values(reference);

      for (const auto& host : hosts) {
        // A host that does not read output changes cannot learn of a switch by automation.
        if (pick.pick == Pick::automationInTheBlock && !host.habit.readsOutputChanges) continue;
        SCOPED_TRACE(std::string(e->name) + ": " + host.name + ", " + pick.name);
        auto context = rh::Make<rh::HostApplication>(host.hostName ? host.hostName : "");
        rh::Instance i = twoPrograms(*e, host.hostName ? context.Get() : nullptr);
        auto handler = rh::Make<rh::ComponentHandler>();
        rh::ParameterCache cache(i, handler, host.habit);
        rh::ProcessBuffers first(blockSize), second(blockSize);
        first.OutputChanges();  // hosts offer a list for the plug-in's reports
        switch (pick.pick) {
          case Pick::menuWhileRunning:
            run(i);
            cache.PickProgram(programID, 0.5, &first.InputChanges());
            break;
          case Pick::controllerWhileRunning:
            run(i);
            cache.PickProgram(programID, 0.5);
            break;
          case Pick::automationInTheBlock:
            run(i);
            first.InputChanges().Add(programID, switchAt, 0.5);
            break;
          case Pick::whileStopped:
            cache.PickProgram(programID, 0.5);
            run(i);
            break;
        }
        EXPECT_FALSE(cache.Stalled()) << "the host would hang in its pick";
        if (pick.pick != Pick::automationInTheBlock) {
          EXPECT_EQ(values(i), program1) << "in place when setParamNormalized returned";
          if (host.habit.rereadsInsideRestart) expectCacheCurrent(i, cache);
        }
        const size_t callsBefore = handler->Calls().size();
        EXPECT_EQ(process(i, first), sb::kResultOk);
        EXPECT_EQ(handler->Calls().size(), callsBefore) << "the handler was called from the audio thread";
        cache.Absorb(first.OutputChanges());
        cache.Sync();
        expectCacheCurrent(i, cache);
        if (host.writesBackNextBlock) rh::WriteBack(i, cache.Saved(), {false, &second.InputChanges()});
        EXPECT_EQ(process(i, second), sb::kResultOk);
        EXPECT_EQ(joined(first, second), want);
        EXPECT_EQ(values(i), program1);
      }
    }
  }
}

// The program switches the audio thread makes still reach a host that reads output changes, at
// the switch's sample, and never through the handler from the audio thread.
TEST_F(HabitsTest, AudioThreadSwitchesAreReportedInTheBlock) {
  for (const Edition* e : programEditions) {
    SCOPED_TRACE(e->name);
    rh::Instance i = twoPrograms(*e);
    auto handler = rh::Make<rh::ComponentHandler>();
    i.controller->setComponentHandler(handler.Get());
    run(i);
    rh::ProcessBuffers b(blockSize);
    auto& out = b.OutputChanges();
    b.InputChanges().Add(programID, switchAt, 0.5);
    ASSERT_EQ(process(i, b), sb::kResultOk);
    EXPECT_TRUE(handler->Calls().empty());
    ASSERT_EQ(out.QueueCount(), size_t(controlCount + 1)) << "every moved control and the program";
    for (size_t q = 0; q < out.QueueCount(); ++q) {
      for (const auto& pt : out.Queue(q).Points()) {
        EXPECT_EQ(pt.offset, switchAt);
        EXPECT_EQ(pt.value, i.controller->getParamNormalized(out.Queue(q).getParameterId()));
      }
    }
    // The same point again (a host's menu pick after the automation) switches nothing, but the
    // host is told to read every value it may have missed.
    ASSERT_EQ(i.controller->setParamNormalized(programID, 0.5), sb::kResultOk);
    ASSERT_EQ(handler->Calls().size(), 1u);
    EXPECT_EQ(handler->Calls()[0].kind, rh::HandlerCall::Kind::RestartComponent);
    EXPECT_EQ(handler->Calls()[0].number, sv::kParamValuesChanged);
    rh::ProcessBuffers again(blockSize);
    again.OutputChanges();
    again.InputChanges().Add(programID, 0, 0.5);
    ASSERT_EQ(process(i, again), sb::kResultOk);
    EXPECT_EQ(again.OutputChanges().QueueCount(), 0u);
    i.controller->setComponentHandler(nullptr);
  }
}

// A session saved with any edited bits reloads with the same bits and the same sound, however
// the host writes its saved values back.
TEST_F(HabitsTest, FeldspanSessionsReloadAsTheySounded) {
  const Edition& feldspan = editions[2];
  // Every control moved, so each edited bit has a sound of its own; the saved bits are then
  // replaced by each combination in turn.
  rh::Instance source = started(feldspan, blockSize);
  for (sb::int32 id = 0; id < controlCount; ++id) source.controller->setParamNormalized(sv::ParamID(id), 0.35 + 0.1 * id);
  const auto saved = source.GetState();
  ASSERT_TRUE(saved.has_value());

  enum class Route { controllerAfter, blockAfter, bothAfter, controllerBefore };
  const struct {
    const char* name;
    Route route;
  } routes[] = {
      {"setParamNormalized after setState", Route::controllerAfter},
      {"the first block's changes after setState", Route::blockAfter},
      {"both after setState", Route::bothAfter},
      {"setParamNormalized before setState", Route::controllerBefore},
  };
  const auto renderTwoBlocks = [](rh::Instance& i, rh::ProcessBuffers& first) {
    rh::ProcessBuffers second(blockSize);
    return twoBlocks(i, first, second);
  };
  for (uint8_t bits = 0; bits < 16; ++bits) {
    std::vector<uint8_t> state = *saved;
    state.back() = bits;  // the edit state's second byte ends the stream
    rh::Instance reference = started(feldspan, blockSize);
    ASSERT_FALSE(reference.SetState(state));
    rh::ProcessBuffers plain(blockSize);
    const std::vector<float> want = renderTwoBlocks(reference, plain);
    std::vector<std::pair<sv::ParamID, double>> hostValues;
    for (sb::int32 id = 0; id < controlCount; ++id)
      hostValues.emplace_back(sv::ParamID(id), reference.controller->getParamNormalized(sv::ParamID(id)));

    for (const auto& r : routes) {
      SCOPED_TRACE(testing::Message() << "bits " << int(bits) << ", " << r.name);
      rh::Instance reloaded = started(feldspan, blockSize);
      rh::ProcessBuffers first(blockSize);
      const bool controller = r.route != Route::blockAfter;
      const bool block = r.route == Route::blockAfter || r.route == Route::bothAfter;
      if (r.route == Route::controllerBefore) rh::WriteBack(reloaded, hostValues, {});
      ASSERT_FALSE(reloaded.SetState(state));
      if (r.route != Route::controllerBefore)
        rh::WriteBack(reloaded, hostValues, {controller, block ? &first.InputChanges() : nullptr});
      EXPECT_EQ(renderTwoBlocks(reloaded, first), want);
      const auto after = reloaded.GetState();
      ASSERT_TRUE(after.has_value());
      EXPECT_EQ(int(after->back()), int(bits));
    }
  }
}

TEST_F(HabitsTest, DenseAutomationKeepsEveryParametersLastPoint) {
  const struct {
    const char* name;
    sb::int32 unknownQueuesFirst;
    sb::int32 pointsPerQueue;
    std::vector<sv::ParamID> ids;
  } cases[] = {
      {"four parameters modulated per sample", 0, 300, {0, 1, 2, 3}},
      {"a thousand queues of unknown parameters before a known one", 1000, 1, {2}},
  };
  const auto point = [](sb::int32 k, sb::int32 n, sv::ParamID id) { return 0.2 + 0.6 * double(k + 1) / n + 0.01 * id; };
  for (const Edition& e : editions) {
    for (const auto& tc : cases) {
      SCOPED_TRACE(std::string(e.name) + ": " + tc.name);
      rh::Instance dense = started(e, blockSize);
      rh::Instance sparse = started(e, blockSize);
      rh::ProcessBuffers denseBlock(blockSize), sparseBlock(blockSize);
      for (sb::int32 q = 0; q < tc.unknownQueuesFirst; ++q)
        denseBlock.InputChanges().AddQueue(sv::ParamID(1000 + q)).Add(0, 0.5);
      const sb::int32 n = tc.pointsPerQueue;
      for (sv::ParamID id : tc.ids) {
        for (sb::int32 k = 0; k < n; ++k) denseBlock.InputChanges().Add(id, k, point(k, n, id));
        sparseBlock.InputChanges().Add(id, n - 1, point(n - 1, n, id));
      }
      ASSERT_EQ(process(dense, denseBlock), sb::kResultOk);
      ASSERT_EQ(process(sparse, sparseBlock), sb::kResultOk);
      EXPECT_EQ(values(dense), values(sparse));
    }
  }
}

// A queue that claims far more points than it gives still hands over the last point it gives.
TEST_F(HabitsTest, AQueueThatClaimsPointsItCannotGiveKeepsItsLastReadablePoint) {
  constexpr sb::int32 claimed = 1000000;
  const struct {
    const char* name;
    std::vector<sb::int32> givenAt;
  } cases[] = {
      {"only the first", {0}},
      {"only one in the middle", {claimed / 2 + 7}},
      {"only the one before the last", {claimed - 2}},
      {"two, the later one wins", {10, claimed / 3}},
  };
  for (const Edition& e : editions) {
    for (const auto& tc : cases) {
      SCOPED_TRACE(std::string(e.name) + ": " + tc.name);
      rh::Instance lying = started(e, blockSize);
      rh::Instance plain = started(e, blockSize);
      rh::ProcessBuffers lyingBlock(blockSize), plainBlock(blockSize);
      rh::ParamValueQueue& q = lyingBlock.InputChanges().AddQueue(lowDriveID);
      for (size_t k = 0; k < tc.givenAt.size(); ++k) q.Add(sb::int32(20 * k), 0.25 + 0.5 * double(k));
      q.Pretend(claimed, tc.givenAt);
      const auto& last = q.Points().back();
      plainBlock.InputChanges().Add(lowDriveID, last.offset, last.value);
      ASSERT_EQ(process(lying, lyingBlock), sb::kResultOk);
      ASSERT_EQ(process(plain, plainBlock), sb::kResultOk);
      EXPECT_EQ(values(lying), values(plain));
      EXPECT_EQ(outputs(lyingBlock), outputs(plainBlock));
    }
  }
}

}  // namespace
}  // namespace nuvrel::hosttest
