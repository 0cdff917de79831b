#include <gtest/gtest.h>

#include "framework/plugin/base.h"
#include "framework/runtime/programs.h"
#include "framework/state/io.h"
#include "framework/state/manager.h"
#include "vst3/wrapper/component.h"
#include "vst3/wrapper/errors.h"
#include "vst3/wrapper/fakehost_test.h"
#include "vst3/wrapper/forward.h"
#include "vst3/wrapper/instances.h"

namespace nuvrel::plugin {
namespace {

using testing::fakeHandler;
using testing::fakeStream;

// Two parameters and a one-byte custom block that also sets the latency.
class statefulProcessor : public framework::BaseProcessor,
                          public StatefulProcessor,
                          public LatencyChangeProcessor,
                          public FactoryProgramProvider,
                          public ProgramListChangeProcessor {
 public:
  statefulProcessor() {
    Parameters().Add(param::New(0, "Drive").Build(), param::New(1, "Mix").Default(1).Build());
  }
  void ProcessAudio(process::Context&) override {}
  int32_t GetLatencySamples() override { return latency; }

  Error SaveCustomState(state::Writer& w) override {
    saves++;
    const uint8_t b[] = {latency};
    return w.Write(b);
  }
  Error LoadCustomState(state::Reader& r) override {
    loads++;
    uint8_t b[1];
    if (Error err = state::ReadFull(r, b)) return err;
    latency = b[0];
    return {};
  }
  void SetLatencyChangeNotifier(std::function<void()>) override {}

  void ApplyFactoryProgram(int32_t) override {}
  FactoryProgramList FactoryPrograms() override {
    listReads++;
    return {1, "Factory Programs", 4, {"Default", "Preset 1", "Preset 2"}, 0};
  }
  void SetProgramListChangeNotifier(std::function<void()>) override {}

  uint8_t latency = 0;
  int saves = 0;
  int loads = 0;
  int listReads = 0;
};

class plainProcessor : public framework::BaseProcessor {
 public:
  plainProcessor() { Parameters().Add(param::New(0, "Drive").Build(), param::New(1, "Mix").Default(1).Build()); }
  void ProcessAudio(process::Context&) override {}
};

class editorStateProcessor : public plainProcessor, public EditorStateProvider {
 public:
  Error SaveEditorState(state::Writer& w) override {
    const uint8_t b[] = {'E', scale};
    return w.Write(b);
  }
  Error LoadEditorState(state::Reader& r) override {
    uint8_t b[2];
    if (Error err = state::ReadFull(r, b)) return err;
    if (b[0] != 'E') return errors::New("not an editor state");
    scale = b[1];
    return {};
  }
  uint8_t scale = 1;
};

class StateTest : public ::testing::Test {
 protected:
  template <class P>
  P* create() {
    auto p = std::make_unique<P>();
    P* raw = p.get();
    auto h = newInstance(std::move(p));
    EXPECT_TRUE(h);
    handles.push_back(*h);
    return raw;
  }
  uint64_t last() const { return handles.back(); }
  componentImpl& impl() { return *getComponent(last())->component; }
  ~StateTest() override {
    for (uint64_t h : handles) ReleaseComponent(h);
  }

  fakeHandler host;
  std::vector<uint64_t> handles;
};

TEST_F(StateTest, RoundTripThroughAHostStream) {
  statefulProcessor* p = create<statefulProcessor>();
  p->latency = 7;
  impl().SetParamNormalized(0, 0.25);
  fakeStream s;
  ASSERT_EQ(ComponentGetState(last(), s.stream()), abi::kResultOk);
  EXPECT_EQ(s.writes, 1);

  statefulProcessor* q = create<statefulProcessor>();
  s.rewind();
  ASSERT_EQ(ComponentSetState(last(), s.stream()), abi::kResultOk);
  EXPECT_EQ(q->latency, 7);
  EXPECT_EQ(impl().GetParamNormalized(0), 0.25);
  EXPECT_EQ(impl().GetParamNormalized(1), 1.0);

  // The controller's calls carry the same state when there is no editor state.
  fakeStream t;
  ASSERT_EQ(EditControllerGetState(last(), t.stream()), abi::kResultOk);
  EXPECT_EQ(t.data, s.data);
  t.rewind();
  ASSERT_EQ(EditControllerSetComponentState(last(), t.stream()), abi::kResultOk);
  t.rewind();
  ASSERT_EQ(EditControllerSetState(last(), t.stream()), abi::kResultOk);
}

TEST_F(StateTest, UnseekableStreamIsReadInChunks) {
  create<plainProcessor>();
  impl().SetParamNormalized(0, 0.5);
  auto bytes = impl().GetState();
  ASSERT_TRUE(bytes);
  create<plainProcessor>();
  fakeStream s;
  s.data = *bytes;
  s.seekResult = s.tellResult = abi::kNotImplemented;
  ASSERT_EQ(ComponentSetState(last(), s.stream()), abi::kResultOk);
  EXPECT_EQ(impl().GetParamNormalized(0), 0.5);
}

TEST_F(StateTest, FailuresAnswerFalse) {
  statefulProcessor* p = create<statefulProcessor>();
  ASSERT_EQ(ComponentGetState(last(), nullptr), abi::kResultFalse);
  EXPECT_EQ(p->saves, 1);  // the state was built before the stream was found missing
  EXPECT_EQ(ComponentSetState(last(), nullptr), abi::kResultFalse);
  EXPECT_EQ(EditControllerSetState(last(), nullptr), abi::kResultFalse);
  EXPECT_EQ(EditControllerGetState(last(), nullptr), abi::kResultFalse);

  fakeStream atEnd;
  atEnd.data = *impl().GetState();
  atEnd.pos = int64_t(atEnd.data.size());
  EXPECT_EQ(ComponentSetState(last(), atEnd.stream()), abi::kResultFalse);

  fakeStream failing;
  failing.data = atEnd.data;
  failing.readResult = abi::kResultFalse;
  EXPECT_EQ(ComponentSetState(last(), failing.stream()), abi::kResultFalse);
  failing.writeResult = abi::kResultFalse;
  EXPECT_EQ(ComponentGetState(last(), failing.stream()), abi::kResultFalse);

  const uint64_t gone = last();
  handles.pop_back();
  ReleaseComponent(gone);
  fakeStream s;
  EXPECT_EQ(ComponentGetState(gone, s.stream()), abi::kResultFalse);
  EXPECT_TRUE(s.data.empty());
}

TEST_F(StateTest, ShortStateFailsWithContext) {
  create<plainProcessor>();
  const uint8_t junk[] = {'N', 'U'};
  const Error err = impl().SetState(junk);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Text().rfind("set component state: ", 0), 0u) << err.Text();
}

TEST_F(StateTest, CustomBlockWithoutLoaderStillAppliesValuesButFails) {
  create<statefulProcessor>();
  impl().SetParamNormalized(0, 0.75);
  auto bytes = impl().GetState();
  ASSERT_TRUE(bytes);
  create<plainProcessor>();
  const Error err = impl().SetState(*bytes);
  EXPECT_TRUE(errors::Is(err, state::ErrNoCustomLoader)) << err.Text();
  EXPECT_EQ(err.Text(), "set component state: " + state::ErrNoCustomLoader.Text());
  EXPECT_EQ(impl().GetParamNormalized(0), 0.75);
}

TEST_F(StateTest, LatencyChangeIsReported) {
  statefulProcessor* p = create<statefulProcessor>();
  ASSERT_EQ(EditControllerSetComponentHandler(last(), host.handler()), abi::kResultOk);
  p->latency = 64;
  fakeStream s;
  ASSERT_EQ(ComponentGetState(last(), s.stream()), abi::kResultOk);

  p->latency = 0;
  s.rewind();
  ASSERT_EQ(ComponentSetState(last(), s.stream()), abi::kResultOk);
  EXPECT_EQ(host.restarts, std::vector<int32_t>{abi::kLatencyChanged});
  s.rewind();
  ASSERT_EQ(ComponentSetState(last(), s.stream()), abi::kResultOk);
  EXPECT_EQ(host.restarts.size(), 1u);  // same latency again
}

TEST_F(StateTest, LoadDropsAPendingProgramAndRereadsNames) {
  statefulProcessor* p = create<statefulProcessor>();
  runtime::FactoryPrograms* programs = impl().programList();
  ASSERT_TRUE(programs);
  // A block's change that found the main thread switching.
  programs->switching.store(true);
  programs->applyFromBlock(2, [] {});
  programs->switching.store(false);
  ASSERT_EQ(programs->pending.load(), 3);
  const int reads = p->listReads;

  auto bytes = impl().GetState();
  ASSERT_TRUE(bytes);
  ASSERT_FALSE(impl().SetState(*bytes));
  EXPECT_EQ(programs->pending.load(), 0);
  EXPECT_EQ(p->listReads, reads + 1);
}

// Hosts hand one state to the component and then the same state to the controller; with both
// sides in one instance the second takes the values only: nothing is loaded, marked or told twice.
TEST_F(StateTest, TheControllersCopyOfAStateLoadsOnce) {
  statefulProcessor* p = create<statefulProcessor>();
  ASSERT_EQ(EditControllerSetComponentHandler(last(), host.handler()), abi::kResultOk);
  p->latency = 9;
  ASSERT_EQ(EditControllerSetParamNormalized(last(), 0, 0.25), abi::kResultOk);
  fakeStream s;
  ASSERT_EQ(ComponentGetState(last(), s.stream()), abi::kResultOk);
  p->latency = 0;
  ASSERT_EQ(EditControllerSetParamNormalized(last(), 0, 0.75), abi::kResultOk);

  s.rewind();
  ASSERT_EQ(ComponentSetState(last(), s.stream()), abi::kResultOk);
  s.rewind();
  ASSERT_EQ(EditControllerSetComponentState(last(), s.stream()), abi::kResultOk);
  EXPECT_EQ(p->loads, 1);
  EXPECT_EQ(p->latency, 9);
  EXPECT_EQ(EditControllerGetParamNormalized(last(), 0), 0.25);
  EXPECT_EQ(host.restarts, std::vector<int32_t>{abi::kLatencyChanged});

  // On its own it still brings the values, and refuses what is no state.
  ASSERT_EQ(EditControllerSetParamNormalized(last(), 0, 0.75), abi::kResultOk);
  s.rewind();
  ASSERT_EQ(EditControllerSetComponentState(last(), s.stream()), abi::kResultOk);
  EXPECT_EQ(EditControllerGetParamNormalized(last(), 0), 0.25);
  fakeStream junk;
  junk.data = {'x', 'y'};
  EXPECT_EQ(EditControllerSetComponentState(last(), junk.stream()), abi::kResultFalse);
  EXPECT_EQ(EditControllerGetParamNormalized(last(), 0), 0.25);
  EXPECT_EQ(p->loads, 1);
}

TEST_F(StateTest, EditorStateGoesThroughTheController) {
  editorStateProcessor* p = create<editorStateProcessor>();
  p->scale = 3;
  fakeStream s;
  ASSERT_EQ(EditControllerGetState(last(), s.stream()), abi::kResultOk);
  EXPECT_EQ(s.data, (std::vector<uint8_t>{'E', 3}));
  p->scale = 1;
  s.rewind();
  ASSERT_EQ(EditControllerSetState(last(), s.stream()), abi::kResultOk);
  EXPECT_EQ(p->scale, 3);

  // The component state is still the parameter state.
  fakeStream c;
  ASSERT_EQ(ComponentGetState(last(), c.stream()), abi::kResultOk);
  c.rewind();
  EXPECT_EQ(EditControllerSetState(last(), c.stream()), abi::kResultFalse);
  c.rewind();
  EXPECT_EQ(EditControllerSetComponentState(last(), c.stream()), abi::kResultOk);
}

}  // namespace
}  // namespace nuvrel::plugin
