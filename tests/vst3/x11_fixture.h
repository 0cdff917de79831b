#pragma once
// The product bundle with a private X server per test binary: the test plays the host, owns the
// top-level windows and reads back what the editor shows.
#include <png.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/vst3/host_fixture.h"
#include "tests/xvfb/xvfb.h"

namespace nuvrel::hosttest {

class X11ProductTest : public BundleTest<productBundle> {
 protected:
  static void SetUpTestSuite() {
    BundleTest<productBundle>::SetUpTestSuite();
    auto s = xvfb::Server::Start({.Width = 1400, .Height = 800, .Depth = 24});
    if (!s) return;
    server = std::move(*s);
    server->Use();
    auto h = xvfb::Host::Connect(server->Display());
    if (h) host = std::move(*h);
  }
  static void TearDownTestSuite() {
    host.reset();
    server.reset();
    BundleTest<productBundle>::TearDownTestSuite();
  }
  void SetUp() override {
    BundleTest<productBundle>::SetUp();
    ASSERT_TRUE(host) << "no X server";
  }

  // The editor's child window inside parent, or 0.
  static xcb_window_t child(xcb_window_t parent) { return host->FirstChild(parent); }

  // One input event at root coordinates, as if from the user, delivered before this returns.
  static void fake(uint8_t type, uint8_t detail, int x = 0, int y = 0) { host->FakeInput(type, detail, x, y); }

  // The window's pixels as RGBA rows, read back from the 24-bit server; empty on failure.
  static std::vector<uint8_t> pixels(xcb_window_t w, int width, int height) { return host->Pixels(w, width, height); }

  // A picture for people to look at; tests never read it back.
  static void writePNG(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height) {
    if (rgba.size() != size_t(width) * size_t(height) * 4) return;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) == 0) {
      png_init_io(png, f);
      png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                   PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
      png_write_info(png, info);
      for (int y = 0; y < height; ++y) png_write_row(png, rgba.data() + size_t(y) * size_t(width) * 4);
      png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    fclose(f);
  }

  static inline std::unique_ptr<xvfb::Server> server;
  static inline std::unique_ptr<xvfb::Host> host;
};

}  // namespace nuvrel::hosttest
