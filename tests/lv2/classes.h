#pragma once
// The bundle's plug-ins and their control ports as the LV2 tests name them. Free of lilv, so that
// the UI test, which loads the UI binary without a lilv host, names them the same way.
#include <string_view>

namespace nuvrel::lv2test {

inline constexpr const char* tarnwickURI = "https://quillfen.example/plugins/tarnwick";
inline constexpr const char* hostControlsURI = "https://quillfen.example/plugins/tarnwick-host-controls";
inline constexpr const char* feldspanURI = "https://quillfen.example/plugins/feldspan";
inline constexpr const char* uris[] = {tarnwickURI, hostControlsURI, feldspanURI};

struct Edition {
  const char* label;      // in test names
  const char* uri;
  const char* className;  // of the VST3 build
  bool programs;          // factory programs, which LV2 hosts see as presets
};

inline constexpr Edition editions[] = {
    {"Tarnwick", tarnwickURI, "Tarnwick", true},
    {"HostControls", hostControlsURI, "Tarnwick (Host Controls)", true},
    {"Feldspan", feldspanURI, "Feldspan", false},
};

// Empty for a URI of no plug-in, which GoogleTest refuses as a test name.
inline const char* labelOf(std::string_view uri) {
  for (const Edition& e : editions)
    if (uri == e.uri) return e.label;
  return "";
}

// Index i is the port of parameter ID i.
inline constexpr const char* controlSymbols[] = {"frequency", "order", "low_distortion", "high_distortion"};

}  // namespace nuvrel::lv2test
