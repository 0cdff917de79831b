// State as LV2 hosts keep it: a session saved through lilv sounds the same once reloaded, in the
// orders hosts restore it (before the ports are connected, after the host set them itself, while
// active), with every port value written back and Feldspan's edited bits kept; a bad state is
// refused with a clear status and changes nothing.
#include <gtest/gtest.h>
#include <lv2/atom/atom.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "tests/lv2/classes.h"
#include "tests/lv2/host.h"

namespace nuvrel::lv2test {
namespace {

constexpr size_t frames = 8192;

struct session {
  const char* label;
  const char* uri;
  std::vector<Point> points;  // over the first render
};

const session sessions[] = {
    {"Tarnwick", tarnwickURI,
     {{0, "frequency", 3000}, {0, "order", 7}, {0, "low_distortion", 30}, {0, "high_distortion", 60}}},
    {"HostControls", hostControlsURI,
     {{0, "frequency", 150}, {0, "order", 13.7f}, {0, "low_distortion", 100}, {0, "high_distortion", 5}}},
    // A fresh Feldspan's crossover counts as untouched: 0 Hz and order 10, whatever the ports say.
    {"FeldspanUntouched", feldspanURI, {{0, "low_distortion", 40}}},
    {"FeldspanFrequencyOnly", feldspanURI, {{0, "frequency", 500}}},
    // Touched, and back at the values an untouched crossover shows.
    {"FeldspanTouchedAtItsMinimum", feldspanURI,
     {{0, "frequency", 500}, {0, "order", 3}, {2000, "frequency", 20}, {2000, "order", 2}}},
};

void PrintTo(const session& s, std::ostream* os) { *os << s.label; }

// How the host brings a saved session back.
enum class order { restoreBeforeConnect, portsThenRestore, restoreWhileActive };
constexpr const char* orderNames[] = {"RestoreBeforeConnect", "PortsThenRestore", "RestoreWhileActive"};

struct saved {
  std::string turtle;
  std::vector<float> ports;  // what the host keeps beside it, by control symbol
  Signal after;              // the instance's sound from a fresh start of its audio
};

saved saveSession(const session& s) {
  Host a(s.uri);
  a.Activate();
  a.Render(TestSignal(frames, 48000, 1), s.points);
  saved out{a.SaveState(), {}, {}};
  for (const char* sym : controlSymbols) out.ports.push_back(a.Control(sym));
  a.Deactivate();
  a.Activate();
  out.after = a.Render(TestSignal(frames, 48000, 2));
  return out;
}

using Case = std::tuple<session, int>;

class SessionTest : public testing::TestWithParam<Case> {};

TEST_P(SessionTest, ReloadedSoundsTheSame) {
  const auto& [s, o] = GetParam();
  const saved before = saveSession(s);
  Host b(s.uri);
  switch (order(o)) {
    case order::restoreBeforeConnect:  // lv2file and jalv: restore, then the port values it holds
      b.RestoreState(before.turtle);
      b.Activate();
      break;
    case order::portsThenRestore:  // Ardour: its own port values first, then the state alone
      b.ConnectControls();
      for (size_t k = 0; k < std::size(controlSymbols); ++k) b.Control(controlSymbols[k]) = before.ports[k];
      b.RestoreState(before.turtle, false);
      b.Activate();
      break;
    case order::restoreWhileActive:  // a state loaded into a running instance
      b.Activate();
      b.Render(TestSignal(frames, 48000, 3));
      b.RestoreState(before.turtle);
      b.Render(TestSignal(64, 48000, 4));
      b.Deactivate();
      b.Activate();
      break;
  }
  const Signal after = b.Render(TestSignal(frames, 48000, 2));
  EXPECT_TRUE(SameBits(after, before.after));
}

std::string caseName(const testing::TestParamInfo<Case>& info) {
  const auto& [s, o] = info.param;
  return std::string(s.label) + "_" + orderNames[o];
}

INSTANTIATE_TEST_SUITE_P(Sessions, SessionTest, testing::Combine(testing::ValuesIn(sessions), testing::Range(0, 3)),
                         caseName);

// What the sessions above keep is heard: a crossover touched at its minimum is not an untouched
// one, though the ports read the same.
TEST(SessionEditedBits, FeldspanEditedBitsAreHeard) {
  EXPECT_FALSE(SameBits(saveSession(sessions[2]).after, saveSession(sessions[4]).after));
}

struct badState {
  const char* label;
  // From the good bytes; the type is atom:Chunk unless `string`.
  std::vector<uint8_t> (*make)(std::vector<uint8_t> good);
  bool string;
  LV2_State_Status status;
};

const badState badStates[] = {
    {"Truncated", [](std::vector<uint8_t> b) { return std::vector<uint8_t>(b.begin(), b.begin() + long(b.size() / 2)); },
     false, LV2_STATE_ERR_UNKNOWN},
    {"LastByteMissing", [](std::vector<uint8_t> b) { return b.pop_back(), b; }, false, LV2_STATE_ERR_UNKNOWN},
    {"UnknownVersion", [](std::vector<uint8_t> b) { return b[6] = 99, b; }, false, LV2_STATE_ERR_UNKNOWN},
    {"NotOurs", [](std::vector<uint8_t> b) { return b[0] = 'X', b; }, false, LV2_STATE_ERR_UNKNOWN},
    {"OneByte", [](std::vector<uint8_t> b) { return std::vector<uint8_t>(b.begin(), b.begin() + 1); }, false,
     LV2_STATE_ERR_UNKNOWN},
    {"Huge", [](std::vector<uint8_t> b) { return b.resize(65 << 20 | 1), b; }, false, LV2_STATE_ERR_NO_SPACE},
    {"AString", [](std::vector<uint8_t> b) { return b; }, true, LV2_STATE_ERR_BAD_TYPE},
};

class BadStateTest : public testing::TestWithParam<session> {};

TEST_P(BadStateTest, IsRefusedAndChangesNothing) {
  const session& s = GetParam();
  URIDs& ids = World::Get().Ids();
  Host twin(s.uri);
  twin.Activate();
  twin.Render(TestSignal(frames, 48000, 1), s.points);
  const Signal want = twin.Render(TestSignal(frames, 48000, 2));
  for (const badState& bad : badStates) {
    SCOPED_TRACE(bad.label);
    Host h(s.uri);
    h.Activate();
    h.Render(TestSignal(frames, 48000, 1), s.points);
    const auto good = h.SavedBytes();
    ASSERT_TRUE(good.has_value());
    const std::vector<uint8_t> bytes = bad.make(*good);
    EXPECT_EQ(h.RestoreBytes(bytes, ids.Map(bad.string ? LV2_ATOM__String : LV2_ATOM__Chunk)), bad.status);
    EXPECT_EQ(h.SavedBytes(), good);
    const Signal out = h.Render(TestSignal(frames, 48000, 2));
    EXPECT_TRUE(SameBits(out, want));
  }
}

// A host that restores a state holding nothing of ours resets the instance: it then sounds as a
// fresh one given the same ports.
TEST_P(BadStateTest, NoneOfOursStartsFresh) {
  const session& s = GetParam();
  Host h(s.uri);
  h.Activate();
  h.Render(TestSignal(frames, 48000, 1), s.points);
  EXPECT_EQ(h.RestoreBytes(std::nullopt, 0), LV2_STATE_SUCCESS);
  h.Deactivate();
  h.Activate();
  Host fresh(s.uri);
  for (const char* sym : controlSymbols) fresh.Control(sym) = h.Control(sym);
  fresh.Activate();
  const Signal out = h.Render(TestSignal(frames, 48000, 2));
  const Signal want = fresh.Render(TestSignal(frames, 48000, 2));
  EXPECT_TRUE(SameBits(out, want));
}

// lv2apply passes no URID map: the instance runs, and has no state to give or take.
TEST_P(BadStateTest, NoStateWithoutAURIDMap) {
  Host h(GetParam().uri, 48000, {.map = false});
  LV2_State_Status status = LV2_STATE_SUCCESS;
  EXPECT_FALSE(h.SavedBytes(&status).has_value());
  EXPECT_EQ(status, LV2_STATE_ERR_NO_FEATURE);
  const std::vector<uint8_t> bytes(16, 0);
  EXPECT_EQ(h.RestoreBytes(bytes, 1), LV2_STATE_ERR_NO_FEATURE);
}

INSTANTIATE_TEST_SUITE_P(Classes, BadStateTest, testing::Values(sessions[0], sessions[1], sessions[4]),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace nuvrel::lv2test
