#include "framework/runtime/programs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "framework/plugin/base.h"
#include "framework/text/text.h"
#include "vst3/bridge/component_object.h"
#include "vst3/wrapper/component.h"
#include "vst3/wrapper/errors.h"
#include "vst3/wrapper/fakehost_test.h"
#include "vst3/wrapper/forward.h"
#include "vst3/wrapper/instances.h"

namespace nuvrel::plugin {
namespace {

using testing::fakeHandler;

FactoryProgramList effectList() { return {1, "Factory Programs", 4, {"Default", "Preset 1", "Preset 2"}, 0}; }

class programProcessor : public framework::BaseProcessor, public FactoryProgramProvider {
 public:
  programProcessor() { Parameters().Add(param::New(0, "Drive").Build()); }
  void ProcessAudio(process::Context&) override {}
  FactoryProgramList FactoryPrograms() override { return list; }
  // Records the index and what the program parameter showed when the switch happened.
  void ApplyFactoryProgram(int32_t index) override { applied.push_back({index, Parameters().Get(4)->GetPlain()}); }

  FactoryProgramList list = effectList();
  std::vector<std::pair<int32_t, double>> applied;
};

class renamingProcessor : public programProcessor, public ProgramListChangeProcessor {
 public:
  void SetProgramListChangeNotifier(std::function<void()> f) override { notify = std::move(f); }
  std::function<void()> notify;
};

TEST(NewFactoryProgramsTest, RefusesBrokenLists) {
  struct tc {
    const char* name;
    void (*edit)(FactoryProgramList&);
    const char* text;
  };
  const tc cases[] = {
      {"negative id", [](FactoryProgramList& l) { l.ID = -1; }, "invalid factory program list: invalid argument"},
      {"no name", [](FactoryProgramList& l) { l.Name.clear(); }, "invalid factory program list: invalid argument"},
      {"no programs", [](FactoryProgramList& l) { l.Names.clear(); }, "invalid factory program list: invalid argument"},
      {"default too low", [](FactoryProgramList& l) { l.DefaultIndex = -1; },
       "invalid factory program list: invalid argument"},
      {"default too high", [](FactoryProgramList& l) { l.DefaultIndex = 3; },
       "invalid factory program list: invalid argument"},
      {"empty program name", [](FactoryProgramList& l) { l.Names[1].clear(); },
       "empty name for factory program 1: invalid argument"},
  };
  for (const tc& c : cases) {
    programProcessor p;
    c.edit(p.list);
    auto got = runtime::NewFactoryPrograms(p, &p.Parameters());
    ASSERT_FALSE(got) << c.name;
    EXPECT_EQ(got.error().Text(), c.text) << c.name;
    EXPECT_TRUE(errors::Is(got.error(), vst3::ErrInvalidArgument)) << c.name;
    EXPECT_EQ(p.Parameters().Count(), 1) << c.name;
  }

  programProcessor taken;
  taken.list.ParameterID = 0;
  auto got = runtime::NewFactoryPrograms(taken, &taken.Parameters());
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().Text().rfind("register factory program parameter: ", 0), 0u) << got.error().Text();
  EXPECT_TRUE(errors::Is(got.error(), param::ErrDuplicateID));

  programProcessor p;
  EXPECT_EQ(runtime::NewFactoryPrograms(p, nullptr).error().Text(), "invalid factory program list: invalid argument");
  EXPECT_EQ(p.Parameters().Count(), 1);
}

TEST(NewFactoryProgramsTest, ProgramParameter) {
  programProcessor p;
  p.list.DefaultIndex = 2;
  auto got = runtime::NewFactoryPrograms(p, &p.Parameters());
  ASSERT_TRUE(got) << got.error().Text();
  ASSERT_EQ(p.Parameters().Count(), 2);
  const param::Parameter* q = p.Parameters().GetByIndex(1);
  EXPECT_EQ(q, (*got)->parameter);
  EXPECT_EQ(q->ID, 4u);
  EXPECT_EQ(q->Name, "Program");
  EXPECT_EQ(q->ShortName, "Program");
  EXPECT_EQ(q->StepCount, 2);
  EXPECT_EQ(q->Flags, 0x8009u);
  EXPECT_EQ(q->DefaultValue, 1.0);
  EXPECT_EQ(q->FormatValue(0.5), "Preset 1");
  EXPECT_EQ(*q->ParseValue("preset 2"), 1.0);
  EXPECT_TRUE(p.applied.empty());
}

// One registered instance with the effect's program list.
class ProgramsTest : public ::testing::Test {
 protected:
  template <class P = programProcessor>
  P* create() {
    auto p = std::make_unique<P>();
    P* raw = p.get();
    auto h = newInstance(std::move(p));
    EXPECT_TRUE(h);
    handle = *h;
    programs = getComponent(handle)->component->programList();
    return raw;
  }
  ~ProgramsTest() override { ReleaseComponent(handle); }

  fakeHandler host;  // outlives the instance, which gives back its reference on release
  uint64_t handle = 0;
  runtime::FactoryPrograms* programs = nullptr;
};

TEST_F(ProgramsTest, UnitInfoAnswers) {
  create();
  EXPECT_EQ(FactoryProgramListCount(handle), 1);

  abi::ProgramListInfo list;
  std::memset(&list, 0x55, sizeof list);
  ASSERT_EQ(FactoryProgramListInfo(handle, 0, &list), abi::kResultOk);
  EXPECT_EQ(list.id, 1);
  EXPECT_EQ(list.programCount, 3);
  EXPECT_EQ(text::takeUTF16(list.name, 128), "Factory Programs");
  EXPECT_EQ(list.name[127], 0);  // cleared behind the name
  EXPECT_EQ(FactoryProgramListInfo(handle, 1, &list), abi::kInvalidArgument);
  EXPECT_EQ(FactoryProgramListInfo(handle, 0, nullptr), abi::kInvalidArgument);

  abi::UnitInfo unit{};
  ASSERT_EQ(FactoryProgramUnitInfo(handle, 0, &unit), abi::kResultOk);
  EXPECT_EQ(unit.id, 0);
  EXPECT_EQ(unit.parentUnitId, -1);
  EXPECT_EQ(text::takeUTF16(unit.name, 128), "Factory Programs");
  EXPECT_EQ(unit.programListId, 1);
  EXPECT_EQ(FactoryProgramUnitInfo(handle, 1, &unit), abi::kInvalidArgument);

  abi::String128 name;
  ASSERT_EQ(FactoryProgramName(handle, 1, 2, name), abi::kResultOk);
  EXPECT_EQ(text::takeUTF16(name, 128), "Preset 2");
  EXPECT_EQ(FactoryProgramName(handle, 2, 0, name), abi::kResultFalse);
  EXPECT_EQ(FactoryProgramName(handle, 1, 3, name), abi::kResultFalse);
  EXPECT_EQ(FactoryProgramName(handle, 1, -1, name), abi::kResultFalse);
  EXPECT_EQ(FactoryProgramName(handle, 1, 0, nullptr), abi::kInvalidArgument);
}

class plainProcessor : public framework::BaseProcessor {
 public:
  void ProcessAudio(process::Context&) override {}
};

TEST(ProgramsWithoutListTest, UnitInfoRefuses) {
  auto h = newInstance(std::make_unique<plainProcessor>());
  ASSERT_TRUE(h);
  EXPECT_EQ(FactoryProgramListCount(*h), 0);
  abi::ProgramListInfo list{};
  EXPECT_EQ(FactoryProgramListInfo(*h, 0, &list), abi::kResultFalse);
  abi::UnitInfo unit{};
  EXPECT_EQ(FactoryProgramUnitInfo(*h, 0, &unit), abi::kResultFalse);
  abi::String128 name;
  EXPECT_EQ(FactoryProgramName(*h, 1, 0, name), abi::kResultFalse);
  EXPECT_EQ(EditControllerGetParameterCount(*h), 0);
  ReleaseComponent(*h);
  // A stale handle finds nothing.
  EXPECT_EQ(FactoryProgramListInfo(*h, 0, &list), abi::kResultFalse);
}

TEST_F(ProgramsTest, ControllerSelectionSwitchesAtOnce) {
  for (bool processing : {false, true}) {
    SCOPED_TRACE(processing ? "processing" : "stopped");
    programProcessor* p = create();
    fakeHandler& h = host;
    ASSERT_EQ(EditControllerSetComponentHandler(handle, h.handler()), abi::kResultOk);
    ASSERT_EQ(AudioSetProcessing(handle, processing), abi::kResultOk);
    ASSERT_EQ(EditControllerSetParamNormalized(handle, 4, 0.5), abi::kResultOk);
    ASSERT_EQ(p->applied.size(), 1u);
    // The processor switched while the parameter still showed the old program.
    EXPECT_EQ(p->applied[0], std::make_pair(1, 0.0));
    EXPECT_EQ(programs->parameter->GetPlain(), 1.0);
    EXPECT_EQ(h.restarts, std::vector<int32_t>{abi::kParamValuesChanged});

    ASSERT_EQ(EditControllerSetParamNormalized(handle, 4, 0.5), abi::kResultOk);
    EXPECT_EQ(p->applied.size(), 1u) << "already showing it";
    EXPECT_EQ(h.restarts.size(), 1u);

    EXPECT_EQ(EditControllerSetParamNormalized(handle, 4, std::nan("")), abi::kResultFalse);
    EXPECT_TRUE(errors::Is(programs->selectFromController(std::numeric_limits<double>::infinity()),
                           vst3::ErrInvalidArgument));
    EXPECT_EQ(programs->parameter->GetPlain(), 1.0);
    EXPECT_EQ(programs->pending.load(), 0);
    ASSERT_EQ(AudioSetProcessing(handle, false), abi::kResultOk);
    ReleaseComponent(handle);
    host.restarts.clear();
  }
}

// A block's change that finds the main thread switching is left for the start of the next block,
// unless that block brings program changes of its own or the controller chooses again.
TEST_F(ProgramsTest, BlockChangesWhileTheMainThreadSwitches) {
  programProcessor* p = create();
  fakeHandler& h = host;
  ASSERT_EQ(EditControllerSetComponentHandler(handle, h.handler()), abi::kResultOk);
  int reports = 0;
  const auto report = [&] { ++reports; };

  programs->switching.store(true);
  EXPECT_FALSE(programs->applyFromBlock(2, report));
  EXPECT_EQ(programs->pending.load(), 3);
  programs->switching.store(false);
  EXPECT_TRUE(p->applied.empty());

  const process::ParameterChange other[] = {{0, 0.3, 0}, {4, 0.5, 10}};
  EXPECT_FALSE(programs->applyPending(other, report));
  EXPECT_EQ(programs->pending.load(), 0) << "the block's own program change is newer";

  programs->switching.store(true);
  programs->applyFromBlock(2, report);
  programs->switching.store(false);
  const process::ParameterChange none[] = {{0, 0.3, 0}};
  EXPECT_TRUE(programs->applyPending(none, report));
  EXPECT_EQ(p->applied, (std::vector<std::pair<int32_t, double>>{{2, 0.0}}));
  EXPECT_EQ(reports, 1);
  EXPECT_FALSE(programs->applyPending({}, report));
  EXPECT_TRUE(h.restarts.empty()) << "never from the audio thread";

  // The host chooses the program the audio thread switched to: nothing switches, but the host is
  // told to read the values it has not seen.
  ASSERT_EQ(EditControllerSetParamNormalized(handle, 4, 1.0), abi::kResultOk);
  EXPECT_EQ(p->applied.size(), 1u);
  EXPECT_EQ(h.restarts, std::vector<int32_t>{abi::kParamValuesChanged});

  programs->switching.store(true);
  programs->applyFromBlock(0, report);
  programs->switching.store(false);
  ASSERT_EQ(EditControllerSetParamNormalized(handle, 4, 0.5), abi::kResultOk);
  EXPECT_EQ(programs->pending.load(), 0) << "the controller's choice came after the block's";
  EXPECT_EQ(p->applied.back(), std::make_pair(1, 2.0));
}

TEST_F(ProgramsTest, RenamedProgramsReachTheHost) {
  renamingProcessor* p = create<renamingProcessor>();
  ASSERT_TRUE(p->notify);
  fakeHandler& h = host;
  h.offersUnitHandler = true;
  ASSERT_EQ(EditControllerSetComponentHandler(handle, h.handler()), abi::kResultOk);

  p->list.Names = {"Default", "Warm", "Hot"};
  p->notify();
  ASSERT_EQ(h.programListChanges.size(), 1u);
  EXPECT_EQ(h.programListChanges[0], std::make_pair(1, -1));
  abi::String128 name;
  ASSERT_EQ(FactoryProgramName(handle, 1, 1, name), abi::kResultOk);
  EXPECT_EQ(text::takeUTF16(name, 128), "Warm");
  EXPECT_EQ(programs->parameter->FormatValue(1.0), "Hot");
  EXPECT_EQ(*programs->parameter->ParseValue("WARM"), 0.5);
  auto unknown = programs->parameter->ParseValue("Preset 1");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().Text(), "unknown option: Preset 1");
  EXPECT_TRUE(errors::Is(unknown.error(), param::ErrUnknownOption));

  // Unchanged names, a changed shape or an empty name are not news.
  p->notify();
  p->list.Names = {"Default", "Warm"};
  p->notify();
  p->list.Names = {"Default", "", "Hot"};
  p->notify();
  p->list = effectList();
  p->list.ID = 2;
  p->notify();
  EXPECT_EQ(h.programListChanges.size(), 1u);
  EXPECT_TRUE(h.restarts.empty());
  ASSERT_EQ(FactoryProgramName(handle, 1, 1, name), abi::kResultOk);
  EXPECT_EQ(text::takeUTF16(name, 128), "Warm");
}

TEST(UnitInfoFacetTest, AnswersThroughTheComponentObject) {
  auto h = newInstance(std::make_unique<programProcessor>());
  ASSERT_TRUE(h);
  bridge::ComponentObject* obj = bridge::newComponentObject(*h);
  ASSERT_TRUE(obj);
  auto* units = reinterpret_cast<abi::IUnitInfo*>(&obj->programs);
  const abi::IUnitInfoVtbl* t = units->lpVtbl;

  void* found = nullptr;
  ASSERT_EQ(t->queryInterface(units, abi::IUnitInfoIID.data(), &found), abi::kResultOk);
  EXPECT_EQ(found, units);
  EXPECT_EQ(t->addRef(units), 3u);
  EXPECT_EQ(obj->refCount.load(), 3);

  EXPECT_EQ(t->getUnitCount(units), 1);
  EXPECT_EQ(t->getProgramListCount(units), 1);
  abi::ProgramListInfo list{};
  ASSERT_EQ(t->getProgramListInfo(units, 0, &list), abi::kResultOk);
  EXPECT_EQ(list.programCount, 3);
  abi::UnitInfo unit{};
  ASSERT_EQ(t->getUnitInfo(units, 0, &unit), abi::kResultOk);
  EXPECT_EQ(unit.programListId, 1);
  abi::String128 name;
  ASSERT_EQ(t->getProgramName(units, 1, 1, name), abi::kResultOk);
  EXPECT_EQ(text::takeUTF16(name, 128), "Preset 1");
  EXPECT_EQ(t->getProgramInfo(units, 1, 0, "x", name), abi::kResultFalse);
  EXPECT_EQ(t->hasProgramPitchNames(units, 1, 0), abi::kResultFalse);
  EXPECT_EQ(t->getProgramPitchName(units, 1, 0, 60, name), abi::kResultFalse);
  EXPECT_EQ(t->getSelectedUnit(units), 0);
  EXPECT_EQ(t->selectUnit(units, 0), abi::kResultOk);
  EXPECT_EQ(t->selectUnit(units, 1), abi::kInvalidArgument);
  abi::UnitID u = 0;
  EXPECT_EQ(t->getUnitByBus(units, 0, 0, 0, 0, &u), abi::kResultFalse);
  EXPECT_EQ(t->setUnitProgramData(units, 1, 0, nullptr), abi::kNotImplemented);

  EXPECT_EQ(t->release(units), 2u);
  EXPECT_EQ(t->release(units), 1u);
  EXPECT_EQ(t->release(units), 0u);  // the final release, through the facet
  EXPECT_EQ(getComponent(*h), nullptr);
}

}  // namespace
}  // namespace nuvrel::plugin
