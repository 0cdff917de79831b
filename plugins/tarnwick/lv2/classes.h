#pragma once
// The three editions as LV2 plug-ins: their URIs, ports and symbols, which hosts keep in their
// sessions and must never change.
#include <array>
#include <cstdint>
#include <string>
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

// The editor of edition number n, for an edition that has one.
inline std::string LV2UIURI(int n) { return std::string(lv2URIs[size_t(n)]) + "#ui"; }

struct lv2AudioPort {
  const char* symbol;
  const char* name;
};

// The audio ports, inputs then outputs, come before the controls.
inline constexpr std::array<lv2AudioPort, 2> lv2Inputs = {{{"in_l", "Left In"}, {"in_r", "Right In"}}};
inline constexpr std::array<lv2AudioPort, 2> lv2Outputs = {{{"out_l", "Left Out"}, {"out_r", "Right Out"}}};
// Control ID k is port lv2FirstControlPort + k.
inline constexpr uint32_t lv2FirstControlPort = uint32_t(lv2Inputs.size() + lv2Outputs.size());

// By control ID.
inline constexpr std::array<const char*, controlCount> lv2Symbols = {"frequency", "order", "low_distortion",
                                                                     "high_distortion"};

// One class per edition, in the editions' order, each with the chart's inline display.
std::vector<nuvrel::lv2::Class> LV2Classes();

}  // namespace tarnwick
