#include "ui/pngfile/pngfile.h"

#include <png.h>

#include "framework/text/text.h"

namespace nuvrel::pngfile {

namespace {

errors::Error failure(const char* what, const std::string& path, png_image& png) {
  std::string why = png.message;
  png_image_free(&png);
  return errors::New(text::Sprintf("%s %s: %s", what, path.c_str(), why.c_str()));
}

}  // namespace

errors::Error Write(const std::string& path, const raster::Image& img) {
  if (img.Empty()) return errors::New(text::Sprintf("write %s: the image is empty", path.c_str()));
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = png_uint_32(img.Width);
  png.height = png_uint_32(img.Height);
  png.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&png, path.c_str(), 0, img.Pix.data(), img.Stride, nullptr)) {
    return failure("write", path, png);
  }
  png_image_free(&png);
  return {};
}

errors::Result<raster::Image> Read(const std::string& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return errors::Fail(failure("read", path, png));
  png.format = PNG_FORMAT_RGBA;
  if (png.width == 0 || png.height == 0 || png.width > 1 << 15 || png.height > 1 << 15) {
    png_image_free(&png);
    return errors::Fail(errors::New(text::Sprintf("read %s: unsupported size %ux%u", path.c_str(),
                                                  unsigned(png.width), unsigned(png.height))));
  }
  raster::Image img = raster::NewImage(int(png.width), int(png.height));
  if (!png_image_finish_read(&png, nullptr, img.Pix.data(), img.Stride, nullptr)) {
    return errors::Fail(failure("read", path, png));
  }
  return img;
}

}  // namespace nuvrel::pngfile
