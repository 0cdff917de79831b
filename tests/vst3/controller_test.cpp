// The product's edit controller as a host's parameter scan sees it: parameter information,
// value texts and conversions, value setting, the component handler, units and program lists.
#include <set>
#include <string>

#include "tests/vst3/product_fixture.h"

namespace nuvrel::hosttest {
namespace {

class ControllerTest : public ProductTest {};

TEST_F(ControllerTest, ParameterScan) {
  struct want {
    const char* title;
    const char* shortTitle;
    const char* units;
    double defaultValue;
  };
  const want current[] = {{"Frequency", "Freq.", "Hz", 0.5663833252957886},
                          {"Order", "Order", "", 0},
                          {"Low Distortion", "LoDist", "%", 0.1},
                          {"High Distortion", "HiDist", "%", 0.1}};
  const want legacy[] = {{"Crossover Frequency", "Freq.", "Hz", 0},
                         {"Crossover Order", "Crossover Order", "", 0},
                         {"Low Distortion", "LoDist", "%", 0},
                         {"High Distortion", "HiDist", "%", 0}};
  for (const Edition& e : editions) {
    SCOPED_TRACE(e.name);
    rh::Instance inst = create(e);
    ASSERT_TRUE(inst.controller);
    const sb::int32 n = inst.ParameterCount();
    ASSERT_EQ(n, e.programs ? 5 : 4);
    std::set<sv::ParamID> ids;
    for (sb::int32 k = 0; k < n; ++k) {
      auto info = inst.ParameterInfo(k);
      ASSERT_TRUE(info.has_value()) << k;
      EXPECT_TRUE(ids.insert(info->id).second) << "duplicate ID " << info->id;
      EXPECT_GE(info->defaultNormalizedValue, 0.0);
      EXPECT_LE(info->defaultNormalizedValue, 1.0);
      EXPECT_DOUBLE_EQ(inst.controller->getParamNormalized(info->id), info->defaultNormalizedValue)
          << "a fresh instance shows its defaults";
      if (k < controlCount) {
        const want& w = (e.programs ? current : legacy)[k];
        EXPECT_EQ(info->id, sv::ParamID(k));
        EXPECT_EQ(rh::FromString128(info->title), w.title);
        EXPECT_EQ(rh::FromString128(info->shortTitle), w.shortTitle);
        EXPECT_EQ(rh::FromString128(info->units), w.units);
        EXPECT_DOUBLE_EQ(info->defaultNormalizedValue, w.defaultValue);
        EXPECT_EQ(info->stepCount, 0);
        EXPECT_EQ(info->flags, sv::ParameterInfo::kCanAutomate);
        EXPECT_EQ(info->unitId, sv::kRootUnitId);
      }
      // A list parameter has one distinct text per step, each read back to its own value.
      if (info->stepCount > 0) {
        std::set<std::string> texts;
        for (sb::int32 s = 0; s <= info->stepCount; ++s) {
          const double v = double(s) / info->stepCount;
          auto text = inst.ParamString(info->id, v);
          ASSERT_TRUE(text.has_value());
          EXPECT_TRUE(texts.insert(*text).second) << *text;
          auto back = inst.ParamValue(info->id, *text);
          ASSERT_TRUE(back.has_value()) << *text;
          EXPECT_DOUBLE_EQ(*back, v) << *text;
        }
      }
    }
  }
}

TEST_F(ControllerTest, ProgramParameter) {
  for (const Edition& e : editions) {
    SCOPED_TRACE(e.name);
    rh::Instance inst = create(e);
    sv::ParameterInfo info{};
    if (!e.programs) {
      EXPECT_EQ(inst.controller->getParameterInfo(4, info), sb::kResultFalse);
      EXPECT_FALSE(inst.units) << "no program list, no unit info";
      EXPECT_EQ(inst.controller->setParamNormalized(programID, 0.5), sb::kResultFalse);
      continue;
    }
    ASSERT_EQ(inst.controller->getParameterInfo(4, info), sb::kResultOk);
    EXPECT_EQ(info.id, programID);
    EXPECT_EQ(rh::FromString128(info.title), "Program");
    EXPECT_EQ(rh::FromString128(info.shortTitle), "Program");
    EXPECT_EQ(info.flags, 0x8009);
    EXPECT_EQ(info.stepCount, 2);
    EXPECT_EQ(info.defaultNormalizedValue, 0.0);
    EXPECT_EQ(inst.controller->getParameterInfo(5, info), sb::kResultFalse);
    EXPECT_EQ(inst.controller->getParameterInfo(-1, info), sb::kResultFalse);

    // The program parameter lives in a unit that names the program list, whose programs are the
    // parameter's value texts.
    ASSERT_TRUE(inst.units);
    ASSERT_EQ(inst.units->getUnitCount(), 1);
    sv::UnitInfo unit{};
    ASSERT_EQ(inst.units->getUnitInfo(0, unit), sb::kResultOk);
    EXPECT_EQ(unit.id, info.unitId);
    EXPECT_EQ(unit.parentUnitId, sv::kNoParentUnitId);
    EXPECT_EQ(rh::FromString128(unit.name), "Factory Programs");
    EXPECT_EQ(inst.units->getUnitInfo(1, unit), sb::kInvalidArgument);
    ASSERT_EQ(inst.units->getProgramListCount(), 1);
    sv::ProgramListInfo list{};
    ASSERT_EQ(inst.units->getProgramListInfo(0, list), sb::kResultOk);
    EXPECT_EQ(list.id, 1);
    EXPECT_EQ(unit.programListId, list.id);
    EXPECT_EQ(rh::FromString128(list.name), "Factory Programs");
    ASSERT_EQ(list.programCount, info.stepCount + 1);
    EXPECT_EQ(inst.units->getProgramListInfo(1, list), sb::kInvalidArgument);
    for (sb::int32 p = 0; p < list.programCount; ++p) {
      sv::String128 name{};
      ASSERT_EQ(inst.units->getProgramName(1, p, name), sb::kResultOk);
      auto text = inst.ParamString(programID, double(p) / info.stepCount);
      ASSERT_TRUE(text.has_value());
      EXPECT_EQ(rh::FromString128(name), *text);
    }
    sv::String128 name{};
    EXPECT_EQ(inst.units->getProgramName(1, 2, name), sb::kResultOk);
    EXPECT_EQ(rh::FromString128(name), "Preset 2");
    EXPECT_EQ(inst.units->getProgramName(2, 0, name), sb::kResultFalse);
    EXPECT_EQ(inst.units->getProgramName(1, 3, name), sb::kResultFalse);
    EXPECT_EQ(inst.units->getProgramName(1, -1, name), sb::kResultFalse);
    EXPECT_EQ(inst.units->getSelectedUnit(), 0);
    EXPECT_EQ(inst.units->selectUnit(0), sb::kResultOk);
    EXPECT_EQ(inst.units->selectUnit(1), sb::kInvalidArgument);
    EXPECT_EQ(inst.units->setUnitProgramData(1, 0, nullptr), sb::kNotImplemented);
  }
}

TEST_F(ControllerTest, ValueTexts) {
  struct textCase {
    int edition;  // -1: every edition
    sv::ParamID id;
    double normalized;
    const char* text;
  };
  const textCase cases[] = {
      {-1, 2, 0.5, "50.00"},   {-1, 3, 1.0, "100.00"}, {0, 0, 0.0, "20.00"},     {0, 0, 1.0, "20000.00"},
      {1, 1, 1.0, "16.00"},    {0, programID, 0.5, "Preset 1"},                 {1, programID, 0.0, "Default"},
      {2, 0, 0.0, "0"},        {2, 1, 0.0, "0"},       {2, 0, 0.5, "632.2"},     {2, 0, 1.0, "2e+04"},
      {2, 1, 1.0, "16"},
  };
  for (const textCase& c : cases) {
    for (const Edition& e : editions) {
      if (c.edition >= 0 && c.edition != e.number) continue;
      rh::Instance inst = create(e);
      auto text = inst.ParamString(c.id, c.normalized);
      ASSERT_TRUE(text.has_value()) << e.name << " " << c.id;
      EXPECT_EQ(*text, c.text) << e.name << " parameter " << c.id << " at " << c.normalized;
      EXPECT_EQ(inst.controller->getParamStringByValue(c.id, c.normalized, nullptr), sb::kResultOk);
    }
  }
  rh::Instance inst = create(editions[0]);
  sv::String128 s{};
  EXPECT_EQ(inst.controller->getParamStringByValue(99, 0.5, s), sb::kResultFalse);
}

TEST_F(ControllerTest, LegacyTextsChangeOnceTouched) {
  rh::Instance inst = create(editions[2]);
  ASSERT_EQ(inst.controller->setParamNormalized(0, 0.0), sb::kResultOk);
  EXPECT_EQ(inst.ParamString(0, 0.0).value_or(""), "0") << "a host writing back 20 Hz touches nothing";
  ASSERT_EQ(inst.controller->setParamNormalized(0, 0.25), sb::kResultOk);
  ASSERT_EQ(inst.controller->setParamNormalized(0, 0.0), sb::kResultOk);
  EXPECT_EQ(inst.ParamString(0, 0.0).value_or(""), "20") << "touched, even back at its minimum";
  EXPECT_EQ(inst.ParamString(1, 0.0).value_or(""), "0") << "order still untouched";
  ASSERT_EQ(inst.controller->setParamNormalized(1, 0.5), sb::kResultOk);
  EXPECT_EQ(inst.ParamString(1, 0.0).value_or(""), "2");
}

TEST_F(ControllerTest, TextInput) {
  for (const Edition& e : editions) {
    SCOPED_TRACE(e.name);
    rh::Instance inst = create(e);
    for (sv::ParamID id = 0; id < sv::ParamID(controlCount); ++id) {
      sv::String128 s{};
      rh::ToString128(s, "abc");
      sv::ParamValue v = 0.25;
      EXPECT_EQ(inst.controller->getParamValueByString(id, s, v), sb::kResultFalse) << id;
      EXPECT_EQ(v, 0.25) << "value out untouched";
    }
    auto half = inst.ParamValue(2, "50");
    ASSERT_TRUE(half.has_value());
    EXPECT_DOUBLE_EQ(*half, 0.5);
    sv::String128 s{};
    rh::ToString128(s, "50");
    sv::ParamValue v = 0;
    EXPECT_EQ(inst.controller->getParamValueByString(99, s, v), sb::kResultFalse);
  }
}

TEST_F(ControllerTest, Conversions) {
  for (const Edition& e : editions) {
    SCOPED_TRACE(e.name);
    rh::Instance inst = create(e);
    EXPECT_EQ(inst.controller->normalizedParamToPlain(99, 0.37), 0.37);
    EXPECT_EQ(inst.controller->plainParamToNormalized(99, 12.5), 12.5);
    EXPECT_EQ(inst.controller->getParamNormalized(99), 0.0);
    EXPECT_DOUBLE_EQ(inst.controller->normalizedParamToPlain(2, 0.5), 50.0);
    EXPECT_DOUBLE_EQ(inst.controller->plainParamToNormalized(3, 25.0), 0.25);
    EXPECT_DOUBLE_EQ(inst.controller->normalizedParamToPlain(1, 1.0), 16.0);
    EXPECT_DOUBLE_EQ(inst.controller->normalizedParamToPlain(0, 1.0), 20000.0);
    EXPECT_DOUBLE_EQ(inst.controller->normalizedParamToPlain(0, 0.0), 20.0);
    if (e.programs) {
      EXPECT_DOUBLE_EQ(inst.controller->normalizedParamToPlain(programID, 0.5), 1.0);
    }
  }
}

TEST_F(ControllerTest, SetParamNormalized) {
  for (const Edition& e : editions) {
    SCOPED_TRACE(e.name);
    rh::Instance inst = create(e);
    auto* c = inst.controller.Get();
    EXPECT_EQ(c->setParamNormalized(2, 1.5), sb::kResultOk);
    EXPECT_EQ(c->getParamNormalized(2), 1.0);
    EXPECT_EQ(c->setParamNormalized(3, -2), sb::kResultOk);
    EXPECT_EQ(c->getParamNormalized(3), 0.0);
    EXPECT_EQ(c->setParamNormalized(2, std::nan("")), sb::kResultOk);
    EXPECT_EQ(c->getParamNormalized(2), 1.0) << "NaN changes nothing";
    EXPECT_EQ(c->setParamNormalized(2, INFINITY), sb::kResultOk);
    EXPECT_EQ(c->getParamNormalized(2), 1.0);
    EXPECT_EQ(c->setParamNormalized(99, 0.5), sb::kResultFalse);
    // The host's value is kept as the image of a 32-bit float plain value.
    EXPECT_EQ(c->setParamNormalized(0, 0.5), sb::kResultOk);
    EXPECT_DOUBLE_EQ(c->normalizedParamToPlain(0, c->getParamNormalized(0)), 632.158935546875);
    if (e.programs) {
      EXPECT_EQ(c->setParamNormalized(programID, std::nan("")), sb::kResultFalse);
      EXPECT_EQ(c->getParamNormalized(programID), 0.0);
    }
  }
}

TEST_F(ControllerTest, HandlerReferences) {
  auto handler = rh::Make<rh::ComponentHandler>();
  auto other = rh::Make<rh::ComponentHandler>();
  {
    rh::Instance inst = create(editions[0]);
    auto* c = inst.controller.Get();
    EXPECT_EQ(c->setComponentHandler(handler.Get()), sb::kResultOk);
    EXPECT_EQ(c->setComponentHandler(handler.Get()), sb::kResultOk);
    EXPECT_EQ(handler->RefCount(), 2) << "set twice, held once";
    EXPECT_EQ(c->setComponentHandler(nullptr), sb::kResultOk);
    EXPECT_EQ(handler->RefCount(), 1);
    EXPECT_EQ(c->setComponentHandler(handler.Get()), sb::kResultOk);
    EXPECT_EQ(c->setComponentHandler(other.Get()), sb::kResultOk);
    EXPECT_EQ(handler->RefCount(), 1) << "replaced";
    EXPECT_EQ(other->RefCount(), 2);
    // The host set this value itself: nothing is reported back.
    c->setParamNormalized(2, 0.3);
    EXPECT_TRUE(other->Calls().empty());
    // A program switch moves the other controls under the host, which must read them again.
    c->setParamNormalized(programID, 1.0);
    ASSERT_EQ(other->Calls().size(), 1u);
    EXPECT_EQ(other->Calls()[0].kind, rh::HandlerCall::Kind::RestartComponent);
    EXPECT_EQ(other->Calls()[0].number, sv::kParamValuesChanged);
  }
  EXPECT_EQ(other->RefCount(), 1) << "the final release of the instance lets go of the handler";
}

}  // namespace
}  // namespace nuvrel::hosttest
