#include "framework/text/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

namespace nuvrel::text {
namespace {

TEST(Text, FormatFloatShortestForm) {
  const struct {
    double v;
    const char* want;
  } cases[] = {
      {20000, "20000"},       {0.25, "0.25"},     {1, "1"},
      {0, "0"},               {-2.5, "-2.5"},     {1e6, "1e+06"},
      {123456, "123456"},     {1.5e-5, "1.5e-05"}, {0.0001, "0.0001"},
      {44100.30078125, "44100.30078125"},         {632.1589091014727, "632.1589091014727"},
      {0.1, "0.1"},           {1e21, "1e+21"},    {std::numeric_limits<double>::infinity(), "+Inf"},
      {-std::numeric_limits<double>::infinity(), "-Inf"}, {-0.0, "-0"}, {123456789, "1.23456789e+08"},
      {1e100, "1e+100"},      {5e-324, "5e-324"}, {0.00012, "0.00012"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFloat(c.v), c.want) << c.want;
  EXPECT_EQ(FormatFloat(std::numeric_limits<double>::quiet_NaN()), "NaN");
}

TEST(Text, UpperHexTwoDigitsAByte) {
  const uint8_t id[] = {0x00, 0x0F, 0xA5, 0xFF, 0x10};
  EXPECT_EQ(UpperHex(id), "000FA5FF10");
  EXPECT_EQ(UpperHex({}), "");
}

TEST(Text, Quote) {
  EXPECT_EQ(Quote("Frequency"), "\"Frequency\"");
  EXPECT_EQ(Quote("a\"b\\c\n\t"), "\"a\\\"b\\\\c\\n\\t\"");
  EXPECT_EQ(Quote("\x01\xff"), "\"\\x01\\xff\"");
  EXPECT_EQ(Quote("ï€"), "\"ï€\"");
  // C1 controls are escaped by code point, a literal U+FFFD is kept, a cut sequence is not.
  EXPECT_EQ(Quote("\xC2\x85\xEF\xBF\xBD\x7F\xE2\x82"), "\"\\u0085\xEF\xBF\xBD\\x7f\\xe2\\x82\"");
}

TEST(Text, EqualFold) {
  EXPECT_TRUE(EqualFold("Warm Tape", "wARM tAPE"));
  EXPECT_TRUE(EqualFold("", ""));
  EXPECT_FALSE(EqualFold("Warm", "Warmer"));
  EXPECT_FALSE(EqualFold("a", "b"));
  // Only ASCII letters fold.
  EXPECT_FALSE(EqualFold("\xC3\x84", "\xC3\xA4"));
  EXPECT_FALSE(EqualFold("[", "{"));
}

TEST(Text, CopyStringToChar8) {
  char field[64];
  std::string ascii(70, 'a');
  copyStringToChar8(field, sizeof field, ascii);
  EXPECT_EQ(std::string(field), std::string(63, 'a'));
  EXPECT_EQ(field[63], 0);

  // The 64th byte (index 63) is the second byte of "é": cut before the character.
  std::string mixed = std::string(62, 'b') + "\xC3\xA9" + "cc";
  copyStringToChar8(field, sizeof field, mixed);
  EXPECT_EQ(std::string(field), std::string(62, 'b'));

  // The cut walks back over every continuation byte of a four-byte character.
  std::string pair = std::string(61, 'c') + "\xF0\x9F\x8E\xB8";
  copyStringToChar8(field, sizeof field, pair);
  EXPECT_EQ(std::string(field), std::string(61, 'c'));
  for (size_t i = 61; i < sizeof field; ++i) EXPECT_EQ(field[i], 0) << i;

  char small[8];
  std::memset(small, 'x', sizeof small);
  copyStringToChar8(small, sizeof small, "abc");
  EXPECT_EQ(std::string(small), "abc");
  for (size_t i = 3; i < sizeof small; ++i) EXPECT_EQ(small[i], 0);
}

TEST(Text, UTF16Fields) {
  char16_t field[128];
  putUTF16(field, 128, std::string(130, 'x'));
  EXPECT_EQ(takeUTF16(field, 128), std::string(127, 'x'));
  EXPECT_EQ(field[127], 0);

  // 126 letters and a pair: the pair's lead would be unit 127, so the text stops at 126.
  std::string withPair = std::string(126, 'y') + "\xF0\x9F\x8E\xB8";
  std::fill(std::begin(field), std::end(field), u'Q');
  putUTF16(field, 128, withPair);
  EXPECT_EQ(takeUTF16(field, 128), std::string(126, 'y'));
  EXPECT_EQ(field[126], 0);
  EXPECT_EQ(field[127], u'Q') << "units after the terminator stay as they were";

  std::fill(std::begin(field), std::end(field), u'z');
  EXPECT_EQ(takeUTF16(field, 128), std::string(128, 'z'));

  putUTF16(field, 1, "abc");
  EXPECT_EQ(field[0], 0);

  const char16_t lone[] = {u'a', 0xD800, u'b', 0};
  EXPECT_EQ(takeUTF16(lone, 4), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(FromUTF16(ToUTF16("\xFF")), "\xEF\xBF\xBD");
  EXPECT_EQ(FromUTF16(ToUTF16("Stereo In \xF0\x9F\x8E\xB8")), "Stereo In \xF0\x9F\x8E\xB8");
}

TEST(Text, Sprintf) { EXPECT_EQ(Sprintf("%d %s %.2f", 7, "x", 1000.0), "7 x 1000.00"); }

}  // namespace
}  // namespace nuvrel::text
