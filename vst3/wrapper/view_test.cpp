#include "vst3/wrapper/view.h"

#include <gtest/gtest.h>

namespace nuvrel::plugin {
namespace {

// A host's VST3 key in the editor's terms: digit, sign and letter keys type their character even
// when the host sends none, the other named keys type nothing, and the modifiers keep their roles.
TEST(EditorKeyTest, VST3KeysInTheEditorsTerms) {
  using C = EditorKeyCode;
  constexpr int16_t shift = 1, alt = 2, command = 4, control = 8;
  const struct {
    char16_t character;
    int16_t code, mods;
    EditorKey want;
  } cases[] = {
      {0, 11, 0, {0, C::Left, 0}},
      {0, 7, 0, {0, C::Space, 0}},
      {0, 7, command, {0, C::Space, EditorCommand}},
      {0, 130, 0, {'2', C::None, 0}},
      {'7', 130, 0, {'7', C::None, 0}},
      {0, 146, command, {'b', C::None, EditorCommand}},
      {0, 146, control, {'b', C::None, EditorControl}},
      {'V', 0, command | shift, {'V', C::None, EditorCommand | EditorShift}},
      {3, 0, command, {3, C::None, EditorCommand}},
      {0, 27, 0, {'3', C::None, 0}},
      {0, 35, 0, {'+', C::None, 0}},
      {0, 37, 0, {'-', C::None, 0}},
      {0, 38, 0, {'.', C::None, 0}},
      {0, 170, 0, {'z', C::None, 0}},
      {'a', 19, shift, {0, C::Enter, EditorShift}},
      {0, 4, 0, {0, C::Enter, 0}},
      {0, 1, 0, {0, C::Backspace, 0}},
      {0, 22, 0, {0, C::Delete, 0}},
      {0, 2, 0, {0, C::Tab, 0}},
      {0, 6, 0, {0, C::Escape, 0}},
      {0, 15, 0, {0, C::PageUp, 0}},
      {0, 16, 0, {0, C::PageDown, 0}},
      {0, 9, 0, {0, C::End, 0}},
      {0, 10, 0, {0, C::Home, 0}},
      {0, 12, 0, {0, C::Up, 0}},
      {0, 13, 0, {0, C::Right, 0}},
      {0, 14, 0, {0, C::Down, 0}},
      {0, 3, 0, {0, C::None, 0}},
      {'x', 0, alt, {'x', C::None, EditorAlt}},
  };
  for (const auto& c : cases) {
    const EditorKey got = editorKey(c.character, c.code, c.mods);
    EXPECT_EQ(uint32_t(got.Character), uint32_t(c.want.Character)) << c.code;
    EXPECT_EQ(got.Code, c.want.Code) << c.code;
    EXPECT_EQ(got.Modifiers, c.want.Modifiers) << c.code;
  }
}

}  // namespace
}  // namespace nuvrel::plugin
