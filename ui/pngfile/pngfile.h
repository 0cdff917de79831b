#pragma once
// PNG files of 8-bit RGBA images, for tools and tests that keep pictures on disk; the module's
// own pictures are built in and decoded from memory instead.
#include <string>

#include "framework/errors/errors.h"
#include "ui/raster/image.h"

namespace nuvrel::pngfile {

// Writes img as an 8-bit RGBA PNG (straight alpha, as the image holds it), replacing the file.
errors::Error Write(const std::string& path, const raster::Image& img);

// Reads any PNG libpng understands, converted to 8-bit RGBA at origin 0,0.
errors::Result<raster::Image> Read(const std::string& path);

}  // namespace nuvrel::pngfile
