#pragma once
// The editor's painted look: a poster plate composed once per size and scale, on which four
// photographed knobs sit, each redrawn only when what it shows changes.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "plugins/tarnwick/engine/view.h"
#include "ui/panelkit/panelkit.h"
#include "ui/panelskin/panelskin.h"
#include "ui/raster/image.h"

namespace tarnwick {

inline constexpr nuvrel::raster::Color ink{26, 10, 5, 255};
inline constexpr nuvrel::raster::Color cream{255, 240, 217, 255};

// The display font with its capitals factor, parsed once.
const nuvrel::panelskin::Font& lettering();

// The pointer's angle in radians, clockwise from straight up.
double pointerAngle(const processorView& p, uint32_t id, double value);

class mountain : public nuvrel::panelkit::Skin {
 public:
  explicit mountain(processorView p) : owner(p) {}

  void Paint(nuvrel::raster::Image& img, double scale, const std::vector<nuvrel::panelkit::State>& states) override;
  bool Tick() override { return false; }

  // Composes the plate for a frame of w by h pixels at this scale.
  void build(int w, int h, double scale);
  // Fitted lettering: the text's ink centred on (x, y), exactly height tall, leaning forward
  // and no wider than width (all logical units).
  void print(nuvrel::panelskin::Target dst, std::string_view text, double x, double y, double width, double height);

  const nuvrel::raster::Image& plateImage() const { return *plate; }
  // How often each knob's part was redrawn, in knob table order.
  std::array<int, controlCount> redrawn{};

 private:
  void paintKnob(nuvrel::panelskin::Target part, size_t row, const nuvrel::panelkit::State& s);

  processorView owner;
  nuvrel::panelskin::Brush brush;
  nuvrel::panelskin::Brush press;
  std::optional<nuvrel::raster::Image> plate;
  nuvrel::raster::Image strip;
};

}  // namespace tarnwick
