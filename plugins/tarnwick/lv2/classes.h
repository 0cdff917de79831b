#pragma once
// The three editions as LV2 plug-ins: their URIs, ports and symbols, which hosts keep in their
// sessions and must never change.
#include <array>
#include <vector>

#include "lv2/wrapper/classes.h"
#include "plugins/tarnwick/engine/edition.h"

namespace tarnwick {

// By edition number.
inline constexpr std::array<const char*, editions.size()> lv2URIs = {
    "https://quillfen.example/plugins/tarnwick",
    "https://quillfen.example/plugins/tarnwick-host-controls",
    "https://quillfen.example/plugins/feldspan",
};

// By control ID.
inline constexpr std::array<const char*, controlCount> lv2Symbols = {"frequency", "order", "low_distortion",
                                                                     "high_distortion"};

// One class per edition, in the editions' order, each with the chart's inline display.
std::vector<nuvrel::lv2::Class> LV2Classes();

}  // namespace tarnwick
