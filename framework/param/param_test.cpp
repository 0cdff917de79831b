#include "framework/param/param.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace nuvrel::param {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

TEST(BuilderTest, NewStartsAsAnAutomatableUnitRange) {
  auto [p, err] = New(7, "Drive").TryBuild();
  ASSERT_FALSE(err) << err.Text();
  EXPECT_EQ(p->ID, 7u);
  EXPECT_EQ(p->Name, "Drive");
  EXPECT_EQ(p->ShortName, "Drive");
  EXPECT_EQ(p->Unit, "");
  EXPECT_EQ(p->Min, 0);
  EXPECT_EQ(p->Max, 1);
  EXPECT_EQ(p->StepCount, 0);
  EXPECT_EQ(p->Flags, CanAutomate);
  EXPECT_EQ(p->UnitID, 0);
  EXPECT_EQ(p->DefaultValue, 0);
}

TEST(BuilderTest, DefaultIsNormalizedAndBecomesTheLiveValue) {
  auto [p, err] = New(1, "Frequency").ShortName("Freq").Unit("Hz").Range(20, 20000).Logarithmic(1000).Default(1000).TryBuild();
  ASSERT_FALSE(err) << err.Text();
  EXPECT_EQ(p->ShortName, "Freq");
  EXPECT_EQ(p->Unit, "Hz");
  EXPECT_EQ(p->DefaultValue, 0.5663833252957886);
  EXPECT_EQ(p->GetNormalized(), p->DefaultValue);
}

struct InvalidCase {
  const char* label;
  std::function<Builder()> build;
  std::string text;
  Error sentinel;
};

TEST(BuilderTest, ValidationReportsEachProblem) {
  const InvalidCase cases[] = {
      {"empty range", [] { return New(1, "Gain").Range(1, 1); },
       "\"Gain\": min 1, max 1: parameter max must be greater than min", ErrInvalidRange},
      {"inverted range", [] { return New(1, "Gain").Range(2, 0.5); },
       "\"Gain\": min 2, max 0.5: parameter max must be greater than min", ErrInvalidRange},
      {"NaN bound", [] { return New(1, "Gain").Range(0, nan); },
       "\"Gain\": min 0, max NaN: parameter max must be greater than min", ErrInvalidRange},
      {"negative steps", [] { return New(1, "Order").Steps(-1); }, "step count -1: invalid step count", ErrInvalidStepCount},
      {"steps do not span range", [] { return New(1, "Order").Range(2, 16).Steps(10); },
       "\"Order\": range 2..16 does not span 10 steps: invalid step count", ErrInvalidStepCount},
      {"non-finite default", [] { return New(1, "Gain").Default(inf); }, "default value +Inf: invalid number", ErrInvalidNumber},
      {"zero curve factor", [] { return New(1, "Gain").Logarithmic(0); }, "factor 0: invalid logarithmic curve factor",
       ErrInvalidCurveFactor},
      {"NaN curve factor", [] { return New(1, "Gain").Logarithmic(nan); }, "factor NaN: invalid logarithmic curve factor",
       ErrInvalidCurveFactor},
      {"stepped logarithmic", [] { return New(1, "Order").Range(0, 4).Steps(4).Logarithmic(10); },
       "\"Order\": logarithmic normalization requires a continuous parameter: invalid step count", ErrInvalidStepCount},
      {"infinite logarithmic span", [] { return New(1, "Gain").Range(0, inf).Logarithmic(10); },
       "\"Gain\": logarithmic normalization requires a finite range span: parameter max must be greater than min",
       ErrInvalidRange},
      {"missing name", [] { return New(1, ""); }, "parameter name must not be empty", ErrMissingName},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto [p, err] = c.build().TryBuild();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(err.Text(), c.text);
    EXPECT_TRUE(errors::Is(err, c.sentinel));
  }
}

TEST(BuilderTest, SeveralProblemsJoinInCollectionOrder) {
  auto [p, err] = New(1, "").Steps(-2).Logarithmic(-1).Range(3, 3).TryBuild();
  EXPECT_EQ(err.Text(),
            "step count -2: invalid step count\n"
            "factor -1: invalid logarithmic curve factor\n"
            "parameter name must not be empty\n"
            "\"\": min 3, max 3: parameter max must be greater than min");
  for (const auto& e : {ErrInvalidStepCount, ErrInvalidCurveFactor, ErrMissingName, ErrInvalidRange})
    EXPECT_TRUE(errors::Is(err, e)) << e.Text();
}

TEST(BuilderTest, RejectedSettersKeepEarlierValues) {
  auto p = New(1, "Gain").Range(0, 10).Steps(10).Steps(-1).Default(4).Default(nan).Build();
  EXPECT_EQ(p->StepCount, 10);
  EXPECT_EQ(p->DefaultValue, 0.4);

  // An invalid factor after a valid one leaves the curve in place.
  auto q = New(2, "Freq").Range(20, 20000).Logarithmic(1000).Logarithmic(inf).Build();
  EXPECT_EQ(q->Normalize(1000), 0.5663833252957886);
}

TEST(BuilderTest, BuildReturnsAnInvalidParameter) {
  auto p = New(1, "Flat").Range(5, 5).Build();
  ASSERT_NE(p, nullptr);
  for (double plain : {-1.0, 5.0, 6.0, inf, nan}) EXPECT_EQ(p->Normalize(plain), 0) << plain;
}

TEST(NormalizeTest, Linear) {
  auto p = New(1, "Mix").Range(-10, 30).Build();
  EXPECT_EQ(p->Normalize(10), 0.5);
  EXPECT_EQ(p->Normalize(-50), 0);
  EXPECT_EQ(p->Normalize(inf), 1);
  EXPECT_EQ(p->Normalize(nan), 0);
  EXPECT_EQ(p->Denormalize(0.25), 0);
  EXPECT_EQ(p->Denormalize(2), 30);
  EXPECT_EQ(p->Denormalize(nan), -10);
}

TEST(NormalizeTest, InfiniteSpanStaysFinite) {
  auto p = New(1, "Open").Range(0, inf).Build();
  EXPECT_EQ(p->Normalize(inf), 0);
  EXPECT_EQ(p->Normalize(5), 0);
}

TEST(NormalizeTest, SteppedRoundsHalvesAwayFromZero) {
  auto p = New(1, "Order").Range(2, 16).Steps(14).Build();
  EXPECT_EQ(p->Normalize(9), 0.5);
  EXPECT_EQ(p->Normalize(100), 1);
  EXPECT_EQ(p->Normalize(-100), 0);
  const std::pair<double, double> cases[] = {{0.5, 9}, {0.53, 9}, {1.0 / 28, 3}, {0, 2}, {1, 16}, {-3, 2}};
  for (auto [n, plain] : cases) EXPECT_EQ(p->Denormalize(n), plain) << n;
}

TEST(NormalizeTest, LogarithmicCurve) {
  auto p = New(1, "Frequency").Range(20, 20000).Logarithmic(1000).Build();
  EXPECT_EQ(p->Normalize(1000), 0.5663833252957886);
  EXPECT_EQ(p->Denormalize(0.5), 632.1589091014727);
  EXPECT_EQ(p->Normalize(20), 0);
  EXPECT_EQ(p->Normalize(20000), 1);
  EXPECT_EQ(p->Denormalize(0), 20);
  EXPECT_EQ(p->Denormalize(1), 20000);
  EXPECT_LE(p->Denormalize(std::nextafter(1.0, 0.0)), 20000);
  for (double n : {0.1, 0.3, 0.9}) EXPECT_NEAR(p->Normalize(p->Denormalize(n)), n, 1e-12);
}

TEST(NormalizeTest, TinyCurveFactorIsLinear) {
  auto p = New(1, "Almost").Range(0, 10).Logarithmic(1e-17).Build();
  EXPECT_EQ(p->Normalize(2.5), 0.25);
  EXPECT_EQ(p->Denormalize(0.25), 2.5);
}

TEST(ValueTest, SettersClampAndIgnoreNonFinite) {
  auto p = New(1, "Gain").Range(0, 100).Default(50).Build();
  EXPECT_EQ(p->GetPlain(), 50);
  p->SetNormalized(1.7);
  EXPECT_EQ(p->GetNormalized(), 1);
  p->SetNormalized(-0.2);
  EXPECT_EQ(p->GetNormalized(), 0);
  p->SetNormalized(0.3);
  p->SetNormalized(nan);
  p->SetNormalized(-inf);
  EXPECT_EQ(p->GetNormalized(), 0.3);
  p->SetPlain(inf);
  p->SetPlain(nan);
  EXPECT_EQ(p->GetNormalized(), 0.3);
  p->SetPlain(75);
  EXPECT_EQ(p->GetNormalized(), 0.75);
}

TEST(FormatTest, DefaultTexts) {
  auto freq = New(1, "Frequency").Range(20, 20000).Logarithmic(1000).Build();
  EXPECT_EQ(freq->FormatValue(freq->Normalize(1000)), "1000.00");
  auto order = New(2, "Order").Range(2, 16).Steps(14).Build();
  EXPECT_EQ(order->FormatValue(0.5), "9");
  auto custom = New(3, "Drive").Range(0, 100).Formatter([](double v) { return std::to_string(int(v)) + " %"; }, nullptr).Build();
  EXPECT_EQ(custom->FormatValue(0.25), "25 %");
}

TEST(ParseTest, DefaultParserReadsWholeNumbers) {
  auto p = New(1, "Gain").Range(0, 100).Build();
  const std::pair<const char*, double> good[] = {{"50", 0.5}, {"+25", 0.25}, {"1e1", 0.1}, {"-3", 0}, {"250.5", 1}, {"nan", 0}};
  for (auto [s, want] : good) {
    auto v = p->ParseValue(s);
    ASSERT_TRUE(v.has_value()) << s;
    EXPECT_EQ(*v, want) << s;
  }
  for (const char* s : {"", " 50", "50 ", "50Hz", "abc", "+", "+-5", "1e999"}) EXPECT_FALSE(p->ParseValue(s).has_value()) << s;
}

TEST(ParseTest, CustomParserErrorPassesUnchanged) {
  Error mine = errors::New("no");
  auto p = New(1, "Gain").Range(0, 10).Formatter(nullptr, [&](const std::string&) -> errors::Result<double> { return errors::Fail(mine); }).Build();
  auto v = p->ParseValue("5");
  ASSERT_FALSE(v.has_value());
  EXPECT_EQ(v.error(), mine);

  // An empty parse function clears the earlier one and brings back the number reader.
  auto q = New(2, "Gain").Range(0, 10).Formatter(nullptr, [](const std::string&) -> errors::Result<double> { return 1.0; })
               .Formatter(nullptr, nullptr)
               .Build();
  EXPECT_EQ(q->ParseValue("5").value(), 0.5);
}

class ChoiceTest : public ::testing::Test {
 protected:
  ParameterPtr p = Choice(9, "Mode", {{0, "Soft", {"s"}}, {1, "Hard", {"h", "clip"}}, {2, "Fold", {}}}).Build();
};

TEST_F(ChoiceTest, IsAStepperOverTheOptions) {
  EXPECT_EQ(p->Min, 0);
  EXPECT_EQ(p->Max, 2);
  EXPECT_EQ(p->StepCount, 2);
  EXPECT_EQ(p->Flags, CanAutomate | IsList);
  EXPECT_EQ(p->DefaultValue, 0);
}

TEST_F(ChoiceTest, FormatsByRoundedIndex) {
  EXPECT_EQ(p->FormatValue(0.5), "Hard");
  EXPECT_EQ(p->FormatValue(0.74), "Hard");
  EXPECT_EQ(p->FormatValue(0.75), "Fold");
  EXPECT_EQ(p->FormatValue(0), "Soft");
}

TEST(ChoiceBuildTest, FormatFunctionTruncatesOffGridValues) {
  // Widened to a continuous range so that the format function sees values between options.
  auto p = Choice(1, "Mode", {{0, "A", {}}, {1, "B", {}}, {2, "C", {}}}).Range(-1, 3).Steps(0).Build();
  EXPECT_EQ(p->FormatValue(p->Normalize(1.5)), "B");
  EXPECT_EQ(p->FormatValue(1), "Unknown");    // plain 3
  EXPECT_EQ(p->FormatValue(0), "Unknown");    // plain -1
  EXPECT_EQ(p->FormatValue(0.125), "A");      // plain -0.5 truncates to 0
}

TEST_F(ChoiceTest, ParsesNamesUntrimmedAndAliasesTrimmed) {
  const std::pair<const char*, double> good[] = {{"Hard", 0.5}, {"hARD", 0.5}, {"fold", 1}, {"  CLIP ", 0.5}, {"s", 0}};
  for (auto [s, want] : good) {
    auto v = p->ParseValue(s);
    ASSERT_TRUE(v.has_value()) << s;
    EXPECT_EQ(*v, want) << s;
  }
  auto v = p->ParseValue(" Hard");
  ASSERT_FALSE(v.has_value());
  EXPECT_EQ(v.error().Text(), "unknown option:  Hard");
  EXPECT_TRUE(errors::Is(v.error(), ErrUnknownOption));
}

TEST(ChoiceBuildTest, NoOptions) {
  auto [p, err] = Choice(3, "Empty", {}).TryBuild();
  EXPECT_EQ(p->FormatValue(0.5), "");
  EXPECT_EQ(err.Text(), "\"Empty\": choice parameter requires at least one option");
  EXPECT_TRUE(errors::Is(err, ErrNoOptions));
}

TEST(ChoiceBuildTest, OptionsMustStepByOne) {
  auto [ok, okErr] = Choice(1, "Band", {{3, "Low", {}}, {4, "Mid", {}}, {5, "High", {}}}).TryBuild();
  EXPECT_FALSE(okErr) << okErr.Text();
  EXPECT_EQ(ok->DefaultValue, 0);

  auto [gap, gapErr] = Choice(1, "Band", {{0, "Low", {}}, {2, "Mid", {}}}).TryBuild();
  EXPECT_EQ(gapErr.Text(), "\"Band\": range 0..2 does not span 1 steps: invalid step count");

  // The ends agree with the count but the middle does not: formatting and parsing would
  // disagree about which option a value is.
  auto [mixed, mixedErr] = Choice(1, "Band", {{0, "Low", {}}, {5, "Mid", {}}, {2, "High", {}}}).TryBuild();
  EXPECT_EQ(mixedErr.Text(), "\"Band\": option \"Mid\" has value 5, expected 1: invalid step count");
  EXPECT_TRUE(errors::Is(mixedErr, ErrInvalidStepCount));
}

TEST(RegistryTest, KeepsRegistrationOrder) {
  auto r = NewRegistry();
  auto a = New(30, "A").Build(), b = New(10, "B").Build(), c = New(20, "C").Default(0.25).Build();
  ASSERT_FALSE(r->Add(a, b));
  ASSERT_FALSE(r->Add({c}));
  EXPECT_EQ(r->Count(), 3);
  EXPECT_EQ(r->All(), (std::vector<Parameter*>{a.get(), b.get(), c.get()}));
  EXPECT_EQ(r->GetByIndex(2), c.get());
  EXPECT_EQ(r->GetByIndex(-1), nullptr);
  EXPECT_EQ(r->GetByIndex(r->Count()), nullptr);
  EXPECT_EQ(r->Get(10), b.get());
  EXPECT_EQ(r->GetOK(11), (std::pair<Parameter*, bool>{nullptr, false}));
  EXPECT_EQ(r->GetNormalized(20), (std::pair<double, bool>{0.25, true}));
  EXPECT_EQ(r->GetNormalized(21), (std::pair<double, bool>{0, false}));
}

TEST(RegistryTest, DuplicateStopsTheCallKeepingEarlierOnes) {
  auto r = NewRegistry();
  auto first = New(0, "First").Build();
  Error err = r->Add({first, New(1, "Second").Build(), New(0, "Again").Build(), New(2, "Never").Build()});
  EXPECT_EQ(err.Text(), "parameter ID already registered: 0");
  EXPECT_TRUE(errors::Is(err, ErrDuplicateID));
  EXPECT_EQ(r->Count(), 2);
  EXPECT_EQ(r->Get(0), first.get());
  EXPECT_EQ(r->Get(2), nullptr);
}

TEST(RegistryTest, ReadersSeeWholeSnapshotsWhileParametersAreAdded) {
  auto r = NewRegistry();
  constexpr int total = 500;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done.load()) {
      int32_t n = r->Count();
      if (n == 0) continue;
      Parameter* last = r->GetByIndex(n - 1);
      ASSERT_NE(last, nullptr);
      ASSERT_EQ(r->Get(last->ID), last);
      ASSERT_EQ(last->GetNormalized(), 0.5);
    }
  });
  for (int i = 0; i < total; ++i) ASSERT_FALSE(r->Add(New(uint32_t(total - i), "P").Default(0.5).Build()));
  done = true;
  reader.join();
  EXPECT_EQ(r->Count(), total);
  EXPECT_EQ(r->GetByIndex(0)->ID, uint32_t(total));
}

}  // namespace
}  // namespace nuvrel::param
