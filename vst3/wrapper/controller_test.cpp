#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "framework/plugin/base.h"
#include "framework/text/text.h"
#include "vst3/wrapper/component.h"
#include "vst3/wrapper/controller.h"
#include "vst3/wrapper/errors.h"
#include "vst3/wrapper/fakehost_test.h"
#include "vst3/wrapper/forward.h"
#include "vst3/wrapper/instances.h"

namespace nuvrel::plugin {
namespace {

using testing::fakeHandler;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
const std::string longName(130, 'a');
// 126 letters and one character outside the basic plane: units 127 and 128 are a pair.
const std::string pairAtTheEdge = std::string(126, 'b') + "\xF0\x9F\x98\x80";

class controlledProcessor : public framework::BaseProcessor, public ControllerParameterProcessor {
 public:
  controlledProcessor() {
    Parameters().Add(param::New(0, "Gain").Range(0, 100).Unit("dB").Default(25).Build(),
                     param::New(1, longName).ShortName("Long").Build(),  //
                     param::New(2, pairAtTheEdge).Build(),
                     param::Choice(3, "Mode", {{0, "Off", {}}, {1, "On", {}}}).UnitID(7).Build());
  }
  void ProcessAudio(process::Context&) override {}
  void ControllerParameterChanged(uint32_t id, double v, double) override { changed.push_back({id, v}); }

  std::vector<std::pair<uint32_t, double>> changed;
};

class ControllerTest : public ::testing::Test {
 protected:
  ControllerTest() : proc(new controlledProcessor), c(std::unique_ptr<Processor>(proc)) {}

  controlledProcessor* proc;
  componentImpl c;
};

TEST_F(ControllerTest, ParameterInfo) {
  EXPECT_EQ(c.GetParameterCount(), 4);
  abi::ParameterInfo info{};
  ASSERT_FALSE(c.GetParameterInfo(0, &info));
  EXPECT_EQ(info.id, 0u);
  EXPECT_EQ(text::takeUTF16(info.title, 128), "Gain");
  EXPECT_EQ(text::takeUTF16(info.shortTitle, 128), "Gain");
  EXPECT_EQ(text::takeUTF16(info.units, 128), "dB");
  EXPECT_EQ(info.stepCount, 0);
  EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, 0.25);
  EXPECT_EQ(info.flags, int32_t(param::CanAutomate));

  ASSERT_FALSE(c.GetParameterInfo(3, &info));
  EXPECT_EQ(info.stepCount, 1);
  EXPECT_EQ(info.unitId, 7);
  EXPECT_EQ(info.flags, int32_t(param::CanAutomate | param::IsList));

  EXPECT_TRUE(errors::Is(c.GetParameterInfo(4, &info), vst3::ErrInvalidArgument));
  EXPECT_TRUE(errors::Is(c.GetParameterInfo(-1, &info), vst3::ErrInvalidArgument));
  EXPECT_TRUE(c.GetParameterInfo(0, nullptr));
}

TEST_F(ControllerTest, LongTitlesAreCutToTheField) {
  abi::ParameterInfo info;
  std::fill(std::begin(info.title), std::end(info.title), u'#');
  ASSERT_FALSE(c.GetParameterInfo(1, &info));
  EXPECT_EQ(text::takeUTF16(info.title, 128), std::string(127, 'a'));
  EXPECT_EQ(info.title[127], 0);

  ASSERT_FALSE(c.GetParameterInfo(2, &info));
  EXPECT_EQ(text::takeUTF16(info.title, 128), std::string(126, 'b'));
  EXPECT_EQ(info.title[126], 0);
}

TEST_F(ControllerTest, ValueText) {
  abi::String128 s;
  ASSERT_FALSE(c.GetParamStringByValue(0, 0.5, s));
  EXPECT_EQ(text::takeUTF16(s, 128), "50.00");
  ASSERT_FALSE(c.GetParamStringByValue(3, 1, s));
  EXPECT_EQ(text::takeUTF16(s, 128), "On");
  EXPECT_FALSE(c.GetParamStringByValue(0, 0.5, nullptr));
  EXPECT_TRUE(errors::Is(c.GetParamStringByValue(99, 0.5, s), vst3::ErrInvalidArgument));
}

TEST_F(ControllerTest, ValueFromText) {
  abi::String128 s;
  double v = -1;
  text::putUTF16(s, 128, "25");
  ASSERT_FALSE(c.GetParamValueByString(0, s, &v));
  EXPECT_DOUBLE_EQ(v, 0.25);
  text::putUTF16(s, 128, "on");
  ASSERT_FALSE(c.GetParamValueByString(3, s, &v));
  EXPECT_EQ(v, 1.0);

  v = -1;
  text::putUTF16(s, 128, "abc");
  EXPECT_TRUE(c.GetParamValueByString(0, s, &v));
  EXPECT_EQ(v, -1);  // left untouched
  EXPECT_TRUE(c.GetParamValueByString(0, nullptr, &v));  // the empty text is no number
  EXPECT_TRUE(errors::Is(c.GetParamValueByString(99, s, &v), vst3::ErrInvalidArgument));
  text::putUTF16(s, 128, "25");
  EXPECT_TRUE(c.GetParamValueByString(0, s, nullptr));
}

TEST_F(ControllerTest, Conversions) {
  EXPECT_DOUBLE_EQ(c.NormalizedParamToPlain(0, 0.5), 50);
  EXPECT_DOUBLE_EQ(c.PlainParamToNormalized(0, 75), 0.75);
  EXPECT_EQ(c.NormalizedParamToPlain(99, 0.3), 0.3);
  EXPECT_EQ(c.PlainParamToNormalized(99, 42), 42);
  EXPECT_DOUBLE_EQ(c.GetParamNormalized(0), 0.25);
  EXPECT_EQ(c.GetParamNormalized(99), 0);
}

TEST_F(ControllerTest, SetParamNormalized) {
  struct tc {
    double in;
    double stored;
    bool told;
  };
  for (const tc& t : {tc{0.6, 0.6, true}, tc{1.5, 1.0, true}, tc{-2, 0.0, true}, tc{nan, 0.0, false},
                      tc{std::numeric_limits<double>::infinity(), 0.0, false}}) {
    proc->changed.clear();
    EXPECT_FALSE(c.SetParamNormalized(0, 0.0));
    proc->changed.clear();
    EXPECT_FALSE(c.SetParamNormalized(0, t.in)) << t.in;
    EXPECT_EQ(c.GetParamNormalized(0), t.stored) << t.in;
    if (t.told) {
      ASSERT_EQ(proc->changed.size(), 1u) << t.in;
      EXPECT_EQ(proc->changed[0].second, t.stored) << t.in;
    } else {
      EXPECT_TRUE(proc->changed.empty()) << t.in;
    }
  }
  EXPECT_TRUE(errors::Is(c.SetParamNormalized(99, 0.5), vst3::ErrInvalidArgument));
}

TEST(ComponentHandlerTest, ReferencesFollowTheStoredHandler) {
  fakeHandler h, other;
  componentWrapper w;
  w.setComponentHandler(h.handler());
  w.setComponentHandler(h.handler());
  EXPECT_EQ(h.refs, 1);
  w.setComponentHandler(other.handler());
  EXPECT_EQ(h.refs, 0);
  EXPECT_EQ(other.refs, 1);
  w.setComponentHandler(nullptr);
  EXPECT_EQ(other.refs, 0);
}

TEST(ComponentHandlerTest, NotificationsReachTheHandlerAndGiveBackTheirReference) {
  fakeHandler h;
  componentWrapper w;
  w.setComponentHandler(h.handler());
  w.notifyParamBeginEdit(3);
  w.notifyParamPerformEdit(3, 0.75);
  w.notifyParamEndEdit(3);
  w.notifyLatencyChanged();
  EXPECT_EQ(h.begins, std::vector<uint32_t>{3});
  ASSERT_EQ(h.performs.size(), 1u);
  EXPECT_EQ(h.performs[0], std::make_pair(3u, 0.75));
  EXPECT_EQ(h.ends, std::vector<uint32_t>{3});
  EXPECT_EQ(h.restarts, std::vector<int32_t>{abi::kLatencyChanged});
  EXPECT_EQ(h.refs, 1);
  w.releaseComponentHandler();
  EXPECT_EQ(h.refs, 0);

  // Without a handler nothing is sent and nothing breaks.
  w.notifyParamBeginEdit(1);
  w.notifyLatencyChanged();
  w.notifyProgramListChanged(1);
  EXPECT_EQ(h.begins.size(), 1u);
  EXPECT_EQ(h.restarts.size(), 1u);
}

// A processor that keeps its controls on a grid of quarters, as the effect keeps its plain values
// on 32-bit floats.
class quantizingProcessor : public framework::BaseProcessor, public ControllerParameterProcessor {
 public:
  quantizingProcessor() { Parameters().Add(param::New(0, "Drive").Build()); }
  void ProcessAudio(process::Context&) override {}
  void ControllerParameterChanged(uint32_t id, double v, double) override {
    Parameters().Get(id)->SetNormalized(std::round(v * 4) / 4);
  }
};

// The host's copy of an editor's value is the value the parameter holds, not the one the gesture
// asked for.
TEST(EditorEditsTest, TheHostLearnsTheValueTheParameterHolds) {
  auto h = newInstance(std::make_unique<quantizingProcessor>());
  ASSERT_TRUE(h);
  fakeHandler host;
  ASSERT_EQ(EditControllerSetComponentHandler(*h, host.handler()), abi::kResultOk);
  runtime::Instance& in = getComponent(*h)->component->instance();
  ASSERT_FALSE(in.BeginEdit(0));
  ASSERT_FALSE(in.PerformEdit(0, 0.3));
  ASSERT_FALSE(in.EndEdit(0));
  EXPECT_EQ(in.Parameter(0), 0.25);
  ASSERT_EQ(host.performs.size(), 1u);
  EXPECT_EQ(host.performs[0], std::make_pair(0u, 0.25));
  EXPECT_EQ(host.begins, std::vector<uint32_t>{0});
  EXPECT_EQ(host.ends, std::vector<uint32_t>{0});
  EXPECT_TRUE(errors::Is(in.PerformEdit(0, nan), vst3::ErrInvalidArgument));
  EXPECT_TRUE(errors::Is(in.BeginEdit(7), vst3::ErrInvalidArgument));
  EXPECT_EQ(host.performs.size(), 1u);
  ReleaseComponent(*h);
}

TEST(ComponentHandlerTest, ProgramListChange) {
  struct tc {
    const char* name;
    bool unitHandler;
    abi::tresult answer;
    bool fallsBack;
  };
  for (const tc& t : {tc{"unit handler", true, abi::kResultOk, false},
                      tc{"unit handler refuses", true, abi::kResultFalse, true},
                      tc{"no unit handler", false, abi::kResultOk, true}}) {
    fakeHandler h;
    h.offersUnitHandler = t.unitHandler;
    h.programListResult = t.answer;
    componentWrapper w;
    w.setComponentHandler(h.handler());
    w.notifyProgramListChanged(5);
    if (t.unitHandler) {
      ASSERT_EQ(h.programListChanges.size(), 1u) << t.name;
      EXPECT_EQ(h.programListChanges[0], std::make_pair(5, -1)) << t.name;
    }
    EXPECT_EQ(h.restarts, t.fallsBack ? std::vector<int32_t>{abi::kParamTitlesChanged} : std::vector<int32_t>{})
        << t.name;
    EXPECT_EQ(h.refs, 1) << t.name;
    w.releaseComponentHandler();
  }
}

TEST(ComponentHandlerTest, MarkEditorDirty) {
  componentWrapper none;
  EXPECT_EQ(none.markEditorDirty(), vst3::ErrNotImplemented);

  struct tc {
    const char* name;
    bool second;
    abi::tresult answer;
    bool ok;
  };
  for (const tc& t : {tc{"dirty", true, abi::kResultOk, true}, tc{"refused", true, abi::kResultFalse, false},
                      tc{"no second interface", false, abi::kResultOk, false}}) {
    fakeHandler h;
    h.offersHandler2 = t.second;
    h.setDirtyResult = t.answer;
    componentWrapper w;
    w.setComponentHandler(h.handler());
    const Error err = w.markEditorDirty();
    EXPECT_EQ(bool(err), !t.ok) << t.name;
    if (err) {
      EXPECT_EQ(err, vst3::ErrNotImplemented) << t.name;
    }
    EXPECT_EQ(h.dirtyCalls, t.second ? 1 : 0) << t.name;
    EXPECT_EQ(h.refs, 1) << t.name;
    w.releaseComponentHandler();
  }
}

class mappingProcessor : public framework::BaseProcessor, public MIDIControllerMapper {
 public:
  mappingProcessor()
      : BaseProcessor(bus::NewBuilder().WithStereoInput("In").WithStereoOutput("Out").WithEventInput("MIDI", 16).MustBuild()) {
    Parameters().Add(param::New(10, "Cutoff").Build());
  }
  void ProcessAudio(process::Context&) override {}
  std::pair<uint32_t, bool> MIDIControllerAssignment(int32_t, int16_t, int16_t controller) override {
    switch (controller) {
      case 1: return {10, true};
      case 2: return {abi::kNoParamId, true};
      case 3: return {77, true};  // not registered
      default: return {0, false};
    }
  }
};

TEST(MIDIMappingTest, Assignment) {
  componentImpl c(std::make_unique<mappingProcessor>());
  struct tc {
    int32_t bus;
    int16_t channel, controller;
    abi::tresult want;
  };
  for (const tc& t : {tc{0, 0, 1, abi::kResultOk}, tc{0, 15, 1, abi::kResultOk}, tc{0, 16, 1, abi::kResultFalse},
                      tc{0, -1, 1, abi::kResultFalse}, tc{0, 0, -1, abi::kResultFalse}, tc{0, 0, 130, abi::kResultFalse},
                      tc{1, 0, 1, abi::kResultFalse}, tc{-1, 0, 1, abi::kResultFalse}, tc{0, 0, 0, abi::kResultFalse},
                      tc{0, 0, 2, abi::kResultFalse}, tc{0, 0, 3, abi::kResultFalse}}) {
    uint32_t id = 1234;
    EXPECT_EQ(getMidiControllerAssignment(c, t.bus, t.channel, t.controller, &id), t.want)
        << t.bus << " " << t.channel << " " << t.controller;
    EXPECT_EQ(id, t.want == abi::kResultOk ? 10u : 1234u);
  }

  componentImpl plain(std::make_unique<controlledProcessor>());
  uint32_t id = 0;
  EXPECT_EQ(getMidiControllerAssignment(plain, 0, 0, 1, &id), abi::kResultFalse);

  EXPECT_EQ(GetMIDIControllerAssignment(0, 0, 0, 1, nullptr), abi::kInvalidArgument);
  EXPECT_EQ(GetMIDIControllerAssignment(0, 0, 0, 1, &id), abi::kResultFalse);
}

}  // namespace
}  // namespace nuvrel::plugin
