#pragma once
// The editor painted without a window or a host: the panel, skin and rasterizer of the editor
// view, over the processor's own parameter values, into an image. For pictures of the editor
// and for the tests that compare them with known images.
#include <cstdint>
#include <optional>
#include <string>

#include "framework/errors/errors.h"
#include "ui/raster/image.h"

namespace tarnwick {

class processor;

// What a picture of the editor shows besides the parameter values; knobs by control ID.
struct editorPose {
  double scale = 1;  // the host's content scale: frame pixels per logical unit
  std::optional<uint32_t> focus;   // the knob with the keyboard focus
  std::optional<uint32_t> typing;  // the knob whose readout is open for typing (and focused)
  std::string typed;               // typed into that readout; empty: its value text, selected
};

// A frame as the editor view paints it at the pose's scale: 784 by 320 logical units, each
// side scaled and rounded as the view's window is. Typed text is left in the open entry, so it
// reaches the parameters only as a user's Enter would send it: not at all. Fails for edition 1,
// which has no editor, and for a scale outside the view's range.
nuvrel::errors::Result<nuvrel::raster::Image> paintEditor(processor& p, const editorPose& pose);

}  // namespace tarnwick
