#include "framework/bus/bus.h"

#include <gtest/gtest.h>

namespace nuvrel::bus {
namespace {

void expectStereoLayout(const Configuration& c) {
  ASSERT_EQ(c.audioBuses.size(), 2u);
  EXPECT_TRUE(c.eventBuses.empty());
  EXPECT_EQ(c.GetBusCount(MediaTypeAudio, DirectionInput), 1);
  EXPECT_EQ(c.GetBusCount(MediaTypeAudio, DirectionOutput), 1);
  EXPECT_EQ(c.GetBusCount(MediaTypeEvent, DirectionOutput), 0);
  EXPECT_EQ(c.GetBusCount(7, DirectionOutput), 0);
  const std::pair<int32_t, const char*> buses[] = {{DirectionInput, "Stereo In"}, {DirectionOutput, "Stereo Out"}};
  for (auto [dir, name] : buses) {
    auto info = c.GetBusInfo(MediaTypeAudio, dir, 0);
    ASSERT_TRUE(info.has_value()) << name;
    EXPECT_EQ(info->Name, name);
    EXPECT_EQ(info->MediaType, MediaTypeAudio);
    EXPECT_EQ(info->Direction, dir);
    EXPECT_EQ(info->BusType, TypeMain);
    EXPECT_EQ(info->ChannelCount, 2);
    EXPECT_TRUE(info->IsActive);
    EXPECT_TRUE(info->Active());
    EXPECT_TRUE(info->DefaultActive());
    EXPECT_TRUE(info->HasSharedFlag());
  }
  EXPECT_FALSE(c.GetBusInfo(MediaTypeAudio, DirectionOutput, 1).has_value());
  EXPECT_FALSE(c.GetBusInfo(MediaTypeAudio, DirectionOutput, -1).has_value());
  EXPECT_FALSE(c.GetBusInfo(MediaTypeEvent, DirectionInput, 0).has_value());
}

TEST(TemplateTest, EffectStereo) { expectStereoLayout(NewEffectStereo()); }
TEST(TemplateTest, Stereo) { expectStereoLayout(Stereo()); }

TEST(ActivationTest, SharedByCopiesWhileDefaultStays) {
  Configuration c = NewEffectStereo();
  Configuration copy = c;
  ASSERT_FALSE(c.SetBusActive(MediaTypeAudio, DirectionInput, 0, false));
  for (const auto* cfg : {&c, &copy}) {
    auto info = cfg->GetBusInfo(MediaTypeAudio, DirectionInput, 0);
    EXPECT_FALSE(info->IsActive);
    EXPECT_FALSE(info->Active());
    EXPECT_TRUE(info->DefaultActive());
  }
  EXPECT_TRUE(c.GetBusInfo(MediaTypeAudio, DirectionOutput, 0)->IsActive);
  // Separately built configurations do not share flags.
  EXPECT_TRUE(NewEffectStereo().GetBusInfo(MediaTypeAudio, DirectionInput, 0)->IsActive);
}

TEST(ActivationTest, BusWithoutSharedFlagUsesIsActive) {
  Configuration c;
  Info plain;
  plain.Direction = DirectionOutput;
  plain.ChannelCount = 1;
  c.audioBuses.push_back(plain);
  ASSERT_FALSE(c.SetBusActive(MediaTypeAudio, DirectionOutput, 0, false));
  EXPECT_FALSE(c.audioBuses[0].Active());
  EXPECT_FALSE(c.GetBusInfo(MediaTypeAudio, DirectionOutput, 0)->IsActive);
}

TEST(ActivationTest, MissingBusChangesNothing) {
  Configuration c = NewEffectStereo();
  Error err = c.SetBusActive(MediaTypeAudio, DirectionOutput, 1, false);
  EXPECT_EQ(err.Text(), "bus not found: mediaType=0, direction=1, index=1");
  EXPECT_TRUE(errors::Is(err, ErrBusNotFound));
  EXPECT_TRUE(errors::Is(c.SetBusActive(MediaTypeEvent, DirectionInput, 0, false), ErrBusNotFound));
  EXPECT_TRUE(c.GetBusInfo(MediaTypeAudio, DirectionOutput, 0)->IsActive);
}

TEST(LookupTest, IndexCountsOnlyTheRequestedDirection) {
  Info aux = newInfo("Side", MediaTypeAudio, DirectionInput, 1, TypeAux);
  auto [c, err] = NewBuilder()
                      .WithAudioOutput("Main Out", 2)
                      .WithStereoInput("Main In")
                      .WithAudioOutput("Second Out", 4)
                      .WithBus(aux)
                      .WithEventInput("Notes", 16)
                      .Build();
  ASSERT_FALSE(err) << err.Text();
  EXPECT_EQ(c.GetBusCount(MediaTypeAudio, DirectionInput), 2);
  EXPECT_EQ(c.GetBusCount(MediaTypeAudio, DirectionOutput), 2);
  EXPECT_EQ(c.GetBusCount(MediaTypeEvent, DirectionInput), 1);
  EXPECT_EQ(c.GetBusInfo(MediaTypeAudio, DirectionOutput, 1)->Name, "Second Out");
  EXPECT_EQ(c.GetBusInfo(MediaTypeAudio, DirectionInput, 1)->BusType, TypeAux);
  EXPECT_EQ(c.GetBusInfo(MediaTypeEvent, DirectionInput, 0)->ChannelCount, 16);
}

struct ValidateCase {
  const char* label;
  Builder builder;
  std::string text;  // empty: valid
  Error sentinel;
};

TEST(ValidateTest, Table) {
  Builder recorded = NewBuilder().WithStereoOutput("Out");
  recorded.errors = {errors::New("first"), errors::New("second")};
  const ValidateCase cases[] = {
      {"stereo effect", NewBuilder().WithStereoInput("In").WithStereoOutput("Out"), "", {}},
      {"empty", NewBuilder(), "configuration must have at least one main output bus (audio or event)", ErrNoMainOutputBus},
      {"aux output only", NewBuilder().WithStereoInput("In").WithBus(newInfo("Aux", MediaTypeAudio, DirectionOutput, 2, TypeAux)),
       "configuration must have at least one main output bus (audio or event)", ErrNoMainOutputBus},
      {"event main output", NewBuilder().WithStereoInput("In").WithEventOutput("Notes Out", 1), "", {}},
      {"zero channels", NewBuilder().WithAudioInput("Mono", 0).WithStereoOutput("Out"), "invalid channel count 0 for bus \"Mono\"",
       ErrInvalidChannelCount},
      {"33 channels", NewBuilder().WithAudioOutput("Wide", 33),
       "channel count exceeds maximum: 33 exceeds 32 for bus \"Wide\"", ErrChannelCountTooHigh},
      {"32 channels", NewBuilder().WithAudioOutput("Wide", 32), "", {}},
      {"event channels unchecked", NewBuilder().WithStereoOutput("Out").WithEventInput("Notes", 0), "", {}},
      {"recorded errors", recorded, "builder errors: first\nsecond", recorded.errors[1]},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto [cfg, err] = c.builder.Build();
    EXPECT_EQ(err.Text(), c.text);
    if (c.sentinel) {
      EXPECT_TRUE(errors::Is(err, c.sentinel));
    }
  }
}

TEST(ValidateTest, MustBuildFaultsWithTheError) {
  try {
    NewBuilder().WithAudioOutput("Wide", 33).MustBuild();
    FAIL() << "no fault";
  } catch (const errors::Fault& f) {
    EXPECT_TRUE(errors::Is(f.Err(), ErrChannelCountTooHigh));
  }
}

}  // namespace
}  // namespace nuvrel::bus
