#include "ui/native/keymap.h"

#include <gtest/gtest.h>

#include "ui/native/keysyms.h"

namespace nuvrel::native {
namespace {

constexpr uint16_t mod2 = 0x10;  // where Num_Lock usually sits
constexpr uint16_t mod5 = 0x80;

// A small map from keycode 10: four columns per keycode.
class KeymapRules : public ::testing::Test {
 protected:
  enum : uint8_t { codeA = 10, codeOne, codeKP1, codeCaps, codeNum, codeMode, codeBareA, codeE, codeShiftLock };
  void SetUp() override {
    km.minKeycode = 10;
    km.perCode = 4;
    km.syms = {
        'a', 'A', 0, 0,                 // codeA
        '1', '!', 0, 0,                 // codeOne
        0xFF9C, 0xFFB1, 0, 0,           // codeKP1: KP_End, KP_1
        keysymCapsLock, 0, 0, 0,        // codeCaps
        keysymNumLock, 0, 0, 0,         // codeNum
        keysymModeSwitch, 0, 0, 0,      // codeMode
        'a', 0, 0, 0,                   // codeBareA: only the lower form listed
        'e', 'E', 0x1000117, 0,         // codeE: ė in the second group
        keysymShiftLock, 0, 0, 0,       // codeShiftLock
    };
  }
  void setRoles(std::initializer_list<std::pair<int, uint8_t>> rowCodes) {
    uint8_t rows[8 * 2] = {};
    int used[8] = {};
    for (auto [row, code] : rowCodes) rows[row * 2 + used[row]++] = code;
    km.setModifierRoles(rows, 2);
  }
  x11Keymap km;
};

TEST_F(KeymapRules, ModifierRolesComeFromTheirRows) {
  setRoles({{1, codeCaps}, {4, codeNum}, {7, codeMode}});
  EXPECT_TRUE(km.lockIsCaps);
  EXPECT_FALSE(km.lockIsShift);
  EXPECT_EQ(km.numLock, mod2);
  EXPECT_EQ(km.modeSwitch, mod5);

  // Shift and Control rows give no role, and a new load clears the old roles.
  setRoles({{0, codeCaps}, {2, codeNum}, {1, codeShiftLock}});
  EXPECT_FALSE(km.lockIsCaps);
  EXPECT_TRUE(km.lockIsShift);
  EXPECT_EQ(km.numLock, 0);
  EXPECT_EQ(km.modeSwitch, 0);
}

TEST_F(KeymapRules, OutsideTheTableIsNoSymbol) {
  EXPECT_EQ(km.at(9, 0), 0u);
  EXPECT_EQ(km.at(codeA, 4), 0u);
  EXPECT_EQ(km.at(200, 0), 0u);
  EXPECT_EQ(km.keysym(200, 0), 0u);
}

TEST_F(KeymapRules, ChoosesKeysymByCoreRules) {
  setRoles({{1, codeCaps}, {4, codeNum}, {7, codeMode}});
  struct Case {
    const char* name;
    uint8_t code;
    uint16_t state;
    uint32_t want;
  } cases[] = {
      {"plain a", codeA, 0, 'a'},
      {"shift a", codeA, x11ShiftMask, 'A'},
      {"caps a", codeA, x11LockMask, 'A'},
      {"caps shift a", codeA, x11LockMask | x11ShiftMask, 'A'},
      {"caps 1 stays", codeOne, x11LockMask, '1'},
      {"caps shift 1", codeOne, x11LockMask | x11ShiftMask, '!'},
      {"control does not matter", codeA, x11ControlMask, 'a'},
      {"lower form filled in", codeBareA, 0, 'a'},
      {"upper form filled in", codeBareA, x11ShiftMask, 'A'},
      {"num lock keypad", codeKP1, mod2, 0xFFB1},
      {"num lock shift keypad", codeKP1, mod2 | x11ShiftMask, 0xFF9C},
      {"num lock with caps keypad", codeKP1, mod2 | x11LockMask, 0xFFB1},
      {"keypad without num lock", codeKP1, 0, 0xFF9C},
      {"keypad shift without num lock", codeKP1, x11ShiftMask, 0xFFB1},
      {"num lock leaves letters", codeA, mod2, 'a'},
      {"mode switch group", codeE, mod5, 0x1000117},
      {"mode switch group case", codeE, mod5 | x11ShiftMask, 0x1000117},
      {"mode switch without group", codeA, mod5 | x11ShiftMask, 'A'},
  };
  for (const auto& c : cases) EXPECT_EQ(km.keysym(c.code, c.state), c.want) << c.name;
}

TEST_F(KeymapRules, ShiftLockActsAsShiftOnEveryKey) {
  setRoles({{1, codeShiftLock}, {4, codeNum}});
  EXPECT_EQ(km.keysym(codeOne, x11LockMask), uint32_t('!'));
  EXPECT_EQ(km.keysym(codeA, x11LockMask), uint32_t('A'));
  EXPECT_EQ(km.keysym(codeOne, x11LockMask | x11ShiftMask), uint32_t('!'));
  // Shift_Lock turns Num_Lock's keypad digit back into the navigation key.
  EXPECT_EQ(km.keysym(codeKP1, mod2 | x11LockMask), 0xFF9Cu);
}

TEST_F(KeymapRules, LockWithoutRoleIsIgnored) {
  setRoles({});
  EXPECT_EQ(km.keysym(codeA, x11LockMask), uint32_t('a'));
  EXPECT_EQ(km.keysym(codeA, x11LockMask | x11ShiftMask), uint32_t('A'));
}

TEST(Keysyms, CaseForms) {
  struct Case {
    uint32_t sym, lower, upper;
  } cases[] = {
      {'a', 'a', 'A'},           {'Z', 'z', 'Z'},           {0xC0, 0xE0, 0xC0},
      {0xFE, 0xFE, 0xDE},        {0xD7, 0xD7, 0xD7},        {0xF7, 0xF7, 0xF7},
      {0xDF, 0xDF, 0xDF},        {0xFF, 0xFF, 0xFF},        {0x1000041, 0x1000061, 0x1000041},
      {0x100007A, 0x100007A, 0x100005A}, {0x10000E9, 0x10000E9, 0x10000E9}, {'1', '1', '1'},
  };
  for (const auto& c : cases) {
    auto got = convertKeysymCase(c.sym);
    EXPECT_EQ(got.lower, c.lower) << std::hex << c.sym;
    EXPECT_EQ(got.upper, c.upper) << std::hex << c.sym;
  }
}

TEST(Keysyms, NamedKeys) {
  struct Case {
    uint32_t sym;
    Key want;
  } cases[] = {
      {0x20, KeySpace},      {0xFE20, KeyBackTab},  {0xFF08, KeyBackspace}, {0xFF09, KeyTab},
      {0xFF0D, KeyEnter},    {0xFF8D, KeyEnter},    {0xFF1B, KeyEscape},    {0xFF95, KeyHome},
      {0xFF51, KeyLeft},     {0xFF97, KeyUp},       {0xFF53, KeyRight},     {0xFF99, KeyDown},
      {0xFF9A, KeyPageUp},   {0xFF56, KeyPageDown}, {0xFF9C, KeyEnd},       {0xFF57, KeyEnd},
      {0xFF9E, KeyInsert},   {0xFFFF, KeyDelete},   {0xFF9F, KeyDelete},    {0xFFBE, KeyF1},
      {0xFFC9, KeyF12},      {0xFFCA, KeyNone},     {0xFFB1, KeyNone},      {'a', KeyNone},
  };
  for (const auto& c : cases) EXPECT_EQ(keysymKey(c.sym), c.want) << std::hex << c.sym;
}

TEST(Keysyms, Runes) {
  struct Case {
    uint32_t sym;
    int32_t want;
  } cases[] = {
      {0x20, ' '},         {0x7E, '~'},       {0x7F, 0},        {0xA0, 0xA0},     {0xFF, 0xFF},
      {0x100, 0},          {0x10000FF, 0},    {0x1000100, 0x100}, {0x110FFFF, 0x10FFFF}, {0x20AC, 0x20AC},
      {0xFF80, ' '},       {0xFFAA, '*'},     {0xFFAB, '+'},    {0xFFAC, ','},    {0xFFAD, '-'},
      {0xFFAE, '.'},       {0xFFAF, '/'},     {0xFFB0, '0'},    {0xFFB9, '9'},    {0xFF9C, 0},
      {0xFF0D, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(keysymRune(c.sym), c.want) << std::hex << c.sym;
}

TEST(EchoList, KeepsTheNewestEightAndTakesOnce) {
  x11EchoList echoes;
  for (uint32_t t = 1; t <= 9; t++) echoes.push({true, 38, t});
  ASSERT_EQ(echoes.size(), x11EchoLimit);
  EXPECT_FALSE(echoes.take({true, 38, 1}));  // pushed out by the ninth
  EXPECT_TRUE(echoes.take({true, 38, 5}));
  EXPECT_FALSE(echoes.take({true, 38, 5}));
  EXPECT_FALSE(echoes.take({false, 38, 6}));
  ASSERT_EQ(echoes.size(), 7u);
  uint32_t want[] = {2, 3, 4, 6, 7, 8, 9};
  for (size_t i = 0; i < 7; i++) EXPECT_EQ(echoes[i].time, want[i]);
  echoes.clear();
  EXPECT_EQ(echoes.size(), 0u);
}

}  // namespace
}  // namespace nuvrel::native
