#include "plugins/tarnwick/engine/processor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "framework/state/io.h"
#include "plugins/tarnwick/engine/effect_test.h"

namespace tarnwick {
namespace {

namespace errors = nuvrel::errors;
namespace param = nuvrel::param;
namespace plugin = nuvrel::plugin;
namespace state = nuvrel::state;

std::unique_ptr<plugin::Processor> create(int edition) { return NewPlugin(edition)->CreateProcessor(); }

processor& inner(plugin::Processor& p) { return effectOf(p); }

TEST(Plugin, InfoPerEdition) {
  struct row {
    int edition;
    const char* id;
    const char* name;
  };
  for (const row& r : {row{0, "com.quillfen.tarnwick", "Tarnwick"},
                       row{1, "com.quillfen.tarnwick-host-controls", "Tarnwick (Host Controls)"},
                       row{2, "com.quillfen.feldspan", "Feldspan"}}) {
    SCOPED_TRACE(r.edition);
    plugin::Info info = NewPlugin(r.edition)->GetInfo();
    EXPECT_EQ(info.ID, r.id);
    EXPECT_EQ(info.Name, r.name);
    EXPECT_EQ(info.Version, "1.0.0");
    EXPECT_EQ(info.Vendor, "Quillfen");
    EXPECT_EQ(info.Category, "Fx|Distortion");
  }
}

TEST(Plugin, UnknownEditionFaults) {
  EXPECT_THROW(NewPlugin(3), errors::Fault);
  EXPECT_THROW(NewPlugin(-1), errors::Fault);
}

TEST(Plugin, CapabilitiesPerEdition) {
  for (int edition = 0; edition < 3; edition++) {
    SCOPED_TRACE(edition);
    auto p = create(edition);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(dynamic_cast<plugin::StatefulProcessor*>(p.get()), nullptr);
    EXPECT_NE(dynamic_cast<plugin::ControllerParameterProcessor*>(p.get()), nullptr);
    EXPECT_NE(dynamic_cast<plugin::AutomationParameterProcessor*>(p.get()), nullptr);
    EXPECT_EQ(dynamic_cast<plugin::FactoryProgramProvider*>(p.get()) != nullptr, edition != feldspanZIP);
    EXPECT_EQ(dynamic_cast<plugin::ProgramListChangeProcessor*>(p.get()), nullptr);
    EXPECT_EQ(dynamic_cast<plugin::TerminatingProcessor*>(p.get()), nullptr);
    EXPECT_EQ(dynamic_cast<plugin::EditorStateProvider*>(p.get()), nullptr);
    EXPECT_EQ(p->GetLatencySamples(), 0);
    EXPECT_EQ(p->GetTailSamples(), 0);
    const auto* buses = p->GetBuses();
    ASSERT_NE(buses, nullptr);
    EXPECT_EQ(buses->GetBusCount(nuvrel::bus::MediaTypeAudio, nuvrel::bus::DirectionInput), 1);
    EXPECT_EQ(buses->GetBusCount(nuvrel::bus::MediaTypeAudio, nuvrel::bus::DirectionOutput), 1);
  }
}

TEST(Parameters, TablePerEdition) {
  struct row {
    uint32_t id;
    const char* name;
    const char* shortName;
    const char* legacyName;
    const char* legacyShortName;
    double min, max;
    const char* unit;
    double normalizedDefault;
    double legacyNormalizedDefault;
  };
  const row rows[] = {
      {0, "Frequency", "Freq.", "Crossover Frequency", "Freq.", 20, 20000, "Hz", 0.5663833252957886, 0},
      {1, "Order", "Order", "Crossover Order", "Crossover Order", 2, 16, "", 0, 0},
      {2, "Low Distortion", "LoDist", "Low Distortion", "LoDist", 0, 100, "%", 0.1, 0},
      {3, "High Distortion", "HiDist", "High Distortion", "HiDist", 0, 100, "%", 0.1, 0},
  };
  for (int edition = 0; edition < 3; edition++) {
    auto p = create(edition);
    param::Registry& reg = p->GetParameters();
    ASSERT_EQ(reg.Count(), 4);
    const bool legacy = edition == feldspanZIP;
    for (const row& r : rows) {
      SCOPED_TRACE(testing::Message() << "edition " << edition << " id " << r.id);
      param::Parameter* prm = reg.GetByIndex(int32_t(r.id));
      ASSERT_NE(prm, nullptr);
      EXPECT_EQ(prm->ID, r.id);
      EXPECT_EQ(prm->Name, legacy ? r.legacyName : r.name);
      EXPECT_EQ(prm->ShortName, legacy ? r.legacyShortName : r.shortName);
      EXPECT_EQ(prm->Min, r.min);
      EXPECT_EQ(prm->Max, r.max);
      EXPECT_EQ(prm->Unit, r.unit);
      EXPECT_EQ(prm->StepCount, 0);
      EXPECT_EQ(prm->Flags, param::CanAutomate);
      EXPECT_EQ(prm->UnitID, 0);
      EXPECT_EQ(prm->DefaultValue, legacy ? r.legacyNormalizedDefault : r.normalizedDefault);
      EXPECT_EQ(prm->GetNormalized(), prm->DefaultValue);
    }
  }
}

TEST(Parameters, DefaultTexts) {
  auto p = create(archiveEditor);
  param::Registry& reg = p->GetParameters();
  EXPECT_EQ(reg.Get(frequencyID)->FormatValue(reg.Get(frequencyID)->GetNormalized()), "1000.00");
  EXPECT_EQ(reg.Get(orderID)->FormatValue(0), "2.00");
  EXPECT_EQ(reg.Get(lowDriveID)->FormatValue(0.1), "10.00");

  // Only the crossover controls of edition 2 have their own texts.
  auto legacy = create(feldspanZIP);
  EXPECT_EQ(legacy->GetParameters().Get(lowDriveID)->FormatValue(0), "0.00");
  EXPECT_EQ(legacy->GetParameters().Get(highDriveID)->FormatValue(0.5), "50.00");
}

TEST(HostChanges, QuantizeToFloatPlainValues) {
  struct row {
    uint32_t id;
    double host;
    double plain;
  };
  const row rows[] = {
      {frequencyID, 0.5, 632.158935546875},
      {frequencyID, 1.0, 20000},
      {frequencyID, 0.0, 20},
      {orderID, 0.5, 9},
      {orderID, 0.1, 3.4000000953674316},
      {lowDriveID, 0.1, 10},
      {highDriveID, 0.123456789, 12.34567928314209},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "id " << r.id << " host " << r.host);
    auto p = create(retainedHostControls);
    param::Parameter* prm = p->GetParameters().Get(r.id);
    hostSets(*p, r.id, r.host, true);
    // The value is stored normalized, so the plain value is checked through its own image.
    EXPECT_EQ(prm->GetNormalized(), prm->Normalize(r.plain));
    EXPECT_NEAR(prm->GetPlain(), r.plain, 1e-9 * r.plain);
  }
  auto p = create(archiveEditor);
  hostSets(*p, frequencyID, 0.5);
  EXPECT_DOUBLE_EQ(p->GetParameters().Get(frequencyID)->GetNormalized(), 0.5000000060553308);
  EXPECT_EQ(p->GetParameters().Get(frequencyID)->Denormalize(0.5), 632.1589091014727);
}

TEST(HostChanges, OtherIDsAreIgnored) {
  auto p = create(feldspanZIP);
  dynamic_cast<plugin::ControllerParameterProcessor&>(*p).ControllerParameterChanged(4, 0.5, 0);
  dynamic_cast<plugin::ControllerParameterProcessor&>(*p).ControllerParameterChanged(31, 0.5, 0);
  EXPECT_EQ(inner(*p).Edited(), initialLegacyEdited);
}

TEST(EditedBits, SetByHostChangesThatMoveAValueInEditionTwoOnly) {
  struct step {
    const char* what;
    uint32_t id;
    double host;
    bool automated;
    uint32_t edited;  // after the step
  };
  // A fresh edition 2 instance: 20 Hz, order 2, both drives at 0.
  const step steps[] = {
      {"the drive it already counts as edited", lowDriveID, 0.5, false, 12},
      {"the frequency it already holds", frequencyID, 0, true, 12},
      {"a value that quantizes to the order it holds", orderID, 1e-12, false, 12},
      {"another frequency", frequencyID, 0.25, true, 13},
      {"another order", orderID, 0.5, false, 15},
  };
  auto legacy = create(feldspanZIP);
  processor& lp = inner(*legacy);
  EXPECT_EQ(lp.Edited(), 12u);
  for (const step& st : steps) {
    hostSets(*legacy, st.id, st.host, st.automated);
    EXPECT_EQ(lp.Edited(), st.edited) << st.what;
  }

  auto current = create(archiveEditor);
  hostSets(*current, frequencyID, 0.5);
  EXPECT_EQ(inner(*current).Edited(), 0u);
}

// Hosts write every saved value back after a state load: the control keeps its exact value.
TEST(HostChanges, WriteBackOfTheHeldValueChangesNothing) {
  for (int edition = 0; edition < 3; edition++) {
    SCOPED_TRACE(edition);
    auto p = create(edition);
    for (uint32_t id = 0; id < controlCount; id++) {
      param::Parameter* prm = p->GetParameters().Get(id);
      // Not the image of a 32-bit float plain value, as a loaded state may hold.
      const double held = 0.3000000000001;
      prm->SetNormalized(held);
      const uint32_t bits = inner(*p).Edited();
      hostSets(*p, id, held);
      EXPECT_EQ(prm->GetNormalized(), held) << id;
      hostSets(*p, id, held + 1e-13, true);
      EXPECT_EQ(prm->GetNormalized(), held) << id << ": the same plain value";
      EXPECT_EQ(inner(*p).Edited(), bits) << id;
    }
  }
}

TEST(EditedBits, EditorTouchesMarkWhateverTheyLeave) {
  auto legacy = create(feldspanZIP);
  processor& lp = inner(*legacy);
  lp.markEdited(frequencyID);
  EXPECT_EQ(lp.Edited(), 13u);
  lp.markEdited(7);
  EXPECT_EQ(lp.Edited(), 13u);
  auto current = create(archiveEditor);
  inner(*current).markEdited(frequencyID);
  EXPECT_EQ(inner(*current).Edited(), 0u);
}

TEST(LegacyText, SignificantDigits) {
  struct row {
    double plain;
    const char* text;
  };
  const row frequencies[] = {
      {20, "20"},         {1000, "1000"},       {632.1589, "632.2"}, {12000, "1.2e+04"}, {20000, "2e+04"},
      {20.125, "20.12"},  {20.375, "20.38"},    {9999.5, "1e+04"},   {1234.5, "1234"},
  };
  for (const row& r : frequencies) EXPECT_EQ(legacyFrequencyText(r.plain, 1), r.text) << r.plain;
  EXPECT_EQ(legacyFrequencyText(20, 0), "0");
  EXPECT_EQ(legacyFrequencyText(20, 2), "0");
  EXPECT_EQ(legacyFrequencyText(20.000001, 0), "20");

  const row orders[] = {{2, "2"}, {16, "16"}, {7.35, "7.35"}, {9, "9"}};
  for (const row& r : orders) EXPECT_EQ(legacyOrderText(r.plain, 2), r.text) << r.plain;
  EXPECT_EQ(legacyOrderText(2, 0), "0");
  EXPECT_EQ(legacyOrderText(2, 1), "0");
  EXPECT_EQ(legacyOrderText(16, 0), "16");
}

TEST(LegacyText, FreshInstanceShowsZeroUntilTouched) {
  auto p = create(feldspanZIP);
  param::Parameter* freq = p->GetParameters().Get(frequencyID);
  param::Parameter* ord = p->GetParameters().Get(orderID);
  EXPECT_EQ(freq->FormatValue(freq->GetNormalized()), "0");
  EXPECT_EQ(ord->FormatValue(ord->GetNormalized()), "0");
  hostSets(*p, frequencyID, 0);
  EXPECT_EQ(freq->FormatValue(freq->GetNormalized()), "0") << "a host writing back 20 Hz is no touch";
  inner(*p).markEdited(frequencyID);
  EXPECT_EQ(freq->FormatValue(freq->GetNormalized()), "20");
  EXPECT_EQ(ord->FormatValue(ord->GetNormalized()), "0");
  EXPECT_EQ(ord->FormatValue(1), "16");
}

// A reader that fails, to see read errors come back unchanged.
class failingReader : public state::Reader {
 public:
  explicit failingReader(errors::Error err) : err_(std::move(err)) {}
  errors::Result<size_t> Read(std::span<uint8_t>) override { return errors::Fail(err_); }

 private:
  errors::Error err_;
};

class failingWriter : public state::Writer {
 public:
  explicit failingWriter(errors::Error err) : err_(std::move(err)) {}
  errors::Error Write(std::span<const uint8_t>) override { return err_; }

 private:
  errors::Error err_;
};

TEST(EditState, SavesVersionAndBits) {
  auto p = create(feldspanZIP);
  auto& s = dynamic_cast<plugin::StatefulProcessor&>(*p);
  state::MemoryWriter w;
  ASSERT_FALSE(s.SaveCustomState(w));
  EXPECT_EQ(w.Bytes(), (std::vector<uint8_t>{1, 12}));

  const errors::Error boom = errors::New("boom");
  failingWriter fw(boom);
  EXPECT_EQ(s.SaveCustomState(fw), boom);
}

TEST(EditState, Load) {
  struct row {
    std::vector<uint8_t> bytes;
    bool ok;
    uint32_t edited;
  };
  const row rows[] = {
      {{}, true, 0},           {{1, 0}, true, 0},       {{1, 15}, true, 15},      {{1, 5}, true, 5},
      {{1, 2, 3}, false, 12},  {{2, 0}, false, 12},     {{1, 16}, false, 12},     {{1}, false, 12},
      {{0, 3}, false, 12},     {{1, 3, 0, 0}, false, 12},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::PrintToString(r.bytes));
    auto p = create(feldspanZIP);
    state::MemoryReader rd(r.bytes);
    errors::Error err = dynamic_cast<plugin::StatefulProcessor&>(*p).LoadCustomState(rd);
    if (r.ok) {
      EXPECT_FALSE(err) << err.Text();
    } else {
      EXPECT_EQ(err, errInvalidEditState);
      EXPECT_EQ(err.Text(), "invalid Feldspan edit state");
    }
    EXPECT_EQ(inner(*p).Edited(), r.edited);
  }
  auto p = create(feldspanZIP);
  const errors::Error boom = errors::New("boom");
  failingReader fr(boom);
  EXPECT_EQ(dynamic_cast<plugin::StatefulProcessor&>(*p).LoadCustomState(fr), boom);
  EXPECT_EQ(inner(*p).Edited(), 12u);
}

TEST(Initialize, RejectsRatesThatAreNotPositiveAndFinite) {
  struct row {
    double rate;
    const char* text;
  };
  const row rows[] = {
      {0, "invalid Tarnwick sample rate 0"},
      {-44100, "invalid Tarnwick sample rate -44100"},
      {std::numeric_limits<double>::quiet_NaN(), "invalid Tarnwick sample rate NaN"},
      {1e39, "invalid Tarnwick sample rate +Inf"},
  };
  for (int edition = 0; edition < 3; edition++) {
    for (const row& r : rows) {
      SCOPED_TRACE(testing::Message() << "edition " << edition << " rate " << r.rate);
      auto p = create(edition);
      ASSERT_FALSE(p->Initialize(96000, 512));
      processor& ip = inner(*p);
      const double before = ip.rate;
      ip.configured = true;
      errors::Error err = p->Initialize(r.rate, 512);
      ASSERT_TRUE(err);
      EXPECT_EQ(err.Text(), r.text);
      EXPECT_EQ(ip.rate, before);
      EXPECT_TRUE(ip.configured);
      EXPECT_EQ(ip.SampleRate(), 96000);
    }
  }
}

TEST(Initialize, RoundsTheRateAndLegacyDesignsAt44100) {
  for (int edition = 0; edition < 3; edition++) {
    SCOPED_TRACE(edition);
    auto p = create(edition);
    processor& ip = inner(*p);
    ip.configured = true;
    ASSERT_FALSE(p->Initialize(44100.3, 512));
    EXPECT_EQ(ip.rate, edition == feldspanZIP ? 44100 : 44100.30078125);
    EXPECT_EQ(ip.SampleRate(), 44100.30078125);
    EXPECT_FALSE(ip.configured);
  }
}

// The bridge registers the program selector after the four controls.
param::Parameter* addSelector(plugin::Processor& p) {
  auto selector = param::Choice(programParameterID, "Program",
                                {{0, "Default", {}}, {1, "Preset 1", {}}, {2, "Preset 2", {}}})
                      .AddFlags(param::IsProgramChange)
                      .Build();
  EXPECT_FALSE(p.GetParameters().Add({selector}));
  return selector.get();
}

TEST(Programs, FactoryProgramList) {
  auto p = create(archiveEditor);
  plugin::FactoryProgramList list = dynamic_cast<plugin::FactoryProgramProvider&>(*p).FactoryPrograms();
  EXPECT_EQ(list.ID, 1);
  EXPECT_EQ(list.Name, "Factory Programs");
  EXPECT_EQ(list.ParameterID, 4u);
  EXPECT_EQ(list.Names, (std::vector<std::string>{"Default", "Preset 1", "Preset 2"}));
  EXPECT_EQ(list.DefaultIndex, 0);
}

TEST(Programs, FreshBankSavesTheDefaults) {
  auto p = create(retainedHostControls);
  state::MemoryWriter w;
  ASSERT_FALSE(dynamic_cast<plugin::StatefulProcessor&>(*p).SaveCustomState(w));
  const std::vector<uint8_t>& b = w.Bytes();
  ASSERT_EQ(b.size(), 100u);
  EXPECT_EQ(std::memcmp(b.data(), "PB01", 4), 0);
  const double defaults[] = {0.5663833252957886, 0, 0.1, 0.1};
  for (int i = 0; i < 12; i++) {
    double v;
    std::memcpy(&v, b.data() + 4 + 8 * i, 8);
    EXPECT_EQ(v, defaults[i % 4]) << i;
  }
}

TEST(Programs, SwitchingKeepsEachSlot) {
  auto p = create(archiveEditor);
  param::Parameter* selector = addSelector(*p);
  ASSERT_FALSE(p->Initialize(48000, 512));
  auto& programs = dynamic_cast<plugin::FactoryProgramProvider&>(*p);
  param::Parameter* freq = p->GetParameters().Get(frequencyID);
  const double changed = 0.25;
  freq->SetNormalized(changed);

  // The bridge updates the selector only after the processor switched.
  programs.ApplyFactoryProgram(1);
  selector->SetPlain(1);
  EXPECT_DOUBLE_EQ(freq->GetNormalized(), 0.5663833252957886);
  programs.ApplyFactoryProgram(0);
  selector->SetPlain(0);
  EXPECT_EQ(freq->GetNormalized(), changed);

  programs.ApplyFactoryProgram(3);
  programs.ApplyFactoryProgram(-1);
  EXPECT_EQ(freq->GetNormalized(), changed);
}

TEST(Programs, BankStateRoundTrips) {
  auto a = create(archiveEditor);
  addSelector(*a);
  ASSERT_FALSE(a->Initialize(48000, 512));
  a->GetParameters().Get(orderID)->SetNormalized(1);
  dynamic_cast<plugin::FactoryProgramProvider&>(*a).ApplyFactoryProgram(2);
  state::MemoryWriter w;
  ASSERT_FALSE(dynamic_cast<plugin::StatefulProcessor&>(*a).SaveCustomState(w));

  auto b = create(archiveEditor);
  state::MemoryReader r(w.Bytes());
  ASSERT_FALSE(dynamic_cast<plugin::StatefulProcessor&>(*b).LoadCustomState(r));
  state::MemoryWriter w2;
  ASSERT_FALSE(dynamic_cast<plugin::StatefulProcessor&>(*b).SaveCustomState(w2));
  EXPECT_EQ(w2.Bytes(), w.Bytes());

  std::vector<uint8_t> bad = w.Bytes();
  bad[0] = 'X';
  state::MemoryReader rb(bad);
  errors::Error err = dynamic_cast<plugin::StatefulProcessor&>(*b).LoadCustomState(rb);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Text(), "invalid program bank state");
}

}  // namespace
}  // namespace tarnwick
