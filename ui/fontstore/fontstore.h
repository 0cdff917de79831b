#pragma once
// The user-interface and display fonts, built into the module so that text never depends on
// the fonts of the host machine. The arrays are complete TrueType files, constant from
// start-up (constant-initialized, so safe to use during other static initialization) and
// never released.
#include <cstdint>
#include <span>

namespace nuvrel::fontstore {

extern const std::span<const uint8_t> LiberationSansRegular;
extern const std::span<const uint8_t> LiberationSansBold;
// The display typeface for the effect's lettering.
extern const std::span<const uint8_t> Anton;

}  // namespace nuvrel::fontstore
