#include "framework/plugin/info.h"

#include <gtest/gtest.h>

#include "framework/plugin/base.h"

namespace nuvrel::framework {
namespace {

std::string hex(const std::array<uint8_t, 16>& b) {
  std::string s;
  char buf[3];
  for (uint8_t v : b) {
    snprintf(buf, sizeof buf, "%02x", v);
    s += buf;
  }
  return s;
}

TEST(MD5, KnownDigests) {
  struct {
    std::string in, want;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
      // Crosses the 56-byte padding boundary into a second block.
      {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
      {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
  };
  for (const auto& c : cases) EXPECT_EQ(hex(md5(c.in)), c.want) << c.in.size();
}

TEST(ClassID, SetsVersionAndVariantBits) {
  EXPECT_EQ(hex(generateDeterministicUID("abc")), "900150983cd24fb096963f7d28e17f72");
  Info info{.ID = "abc"};
  EXPECT_EQ(info.UID(), generateDeterministicUID("abc"));
  EXPECT_FALSE(info.ValidateUID());
  EXPECT_EQ(Info{}.ValidateUID(), ErrEmptyPluginID);
  EXPECT_EQ(ErrEmptyPluginID.Text(), "plugin ID cannot be empty");
}

struct probe : BaseProcessor {
  void ProcessAudio(process::Context&) override {}
};

TEST(BaseProcessor, HooksRunInOrder) {
  probe p;
  std::string log;
  EXPECT_FALSE(p.Initialize(44100, 64));
  EXPECT_EQ(p.SampleRate(), 44100);
  const auto failed = errors::New("nope");
  p.onInitialize = [&](double, int32_t) { return failed; };
  p.onSetActive = [&](bool on) {
    log += on ? "on;" : "off;";
    return errors::Error{};
  };
  p.OnReset([&] { log += "reset;"; });
  EXPECT_EQ(p.Initialize(96000, 32), failed);
  EXPECT_EQ(p.SampleRate(), 96000);
  EXPECT_FALSE(p.SetActive(true));
  EXPECT_FALSE(p.SetActive(false));
  EXPECT_EQ(log, "on;reset;off;");
  EXPECT_EQ(&p.GetParameters(), &p.Parameters());
  EXPECT_EQ(p.GetBuses()->GetBusCount(bus::MediaTypeAudio, bus::DirectionOutput), 1);
}

}  // namespace
}  // namespace nuvrel::framework
