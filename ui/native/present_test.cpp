#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "tests/xvfb/suite.h"
#include "tests/xvfb/xvfb.h"
#include "ui/native/window.h"
#include "ui/native/x11.h"

namespace nuvrel::native {
namespace {

TEST(Put, RowsPerRequest) {
  EXPECT_EQ(x11MaxImageBytes(65535), 262116u);
  EXPECT_EQ(x11RowsPerPut(262116, 3200), 81u);
  EXPECT_EQ(x11RowsPerPut(262116, 262116), 1u);
  EXPECT_EQ(x11RowsPerPut(262116, 300000), 1u);  // one row even when it is over the limit
  EXPECT_EQ(x11RowsPerPut(262116, 4), 65529u);
}

// A connection setup and screen as a server would describe them, built in memory so that
// layouts no test server offers can be looked up.
struct fakeSetup {
  struct visual {
    uint8_t depth;
    xcb_visualid_t id;
    uint8_t cls;
    uint32_t red, green, blue;
  };
  std::vector<uint8_t> setup, screen;

  fakeSetup(uint8_t byteOrder, std::vector<xcb_format_t> formats, std::vector<visual> visuals) {
    xcb_setup_t head{};
    head.pixmap_formats_len = uint8_t(formats.size());
    head.image_byte_order = byteOrder;
    append(setup, &head, sizeof head);
    append(setup, formats.data(), formats.size() * sizeof(xcb_format_t));

    xcb_screen_t scr{};
    scr.allowed_depths_len = uint8_t(visuals.size());
    append(screen, &scr, sizeof scr);
    for (const visual& v : visuals) {  // one depth entry per visual
      xcb_depth_t d{};
      d.depth = v.depth;
      d.visuals_len = 1;
      append(screen, &d, sizeof d);
      xcb_visualtype_t t{};
      t.visual_id = v.id;
      t._class = v.cls;
      t.red_mask = v.red;
      t.green_mask = v.green;
      t.blue_mask = v.blue;
      append(screen, &t, sizeof t);
    }
  }
  static void append(std::vector<uint8_t>& to, const void* p, size_t n) {
    auto* b = static_cast<const uint8_t*>(p);
    to.insert(to.end(), b, b + n);
  }
  errors::Result<pixfmt::Visual> find(xcb_visualid_t id, uint8_t depth) const {
    return x11FindPixelFormat(reinterpret_cast<const xcb_setup_t*>(setup.data()),
                              reinterpret_cast<const xcb_screen_t*>(screen.data()), id, depth);
  }
};

TEST(PixelFormat, FromSetup) {
  const std::vector<fakeSetup::visual> visuals = {
      {24, 0x21, XCB_VISUAL_CLASS_TRUE_COLOR, 0xFF0000, 0xFF00, 0xFF},
      {8, 0x22, XCB_VISUAL_CLASS_PSEUDO_COLOR, 0, 0, 0},
      {16, 0x23, XCB_VISUAL_CLASS_TRUE_COLOR, 0xF800, 0x07E0, 0x1F},
      {32, 0x24, XCB_VISUAL_CLASS_TRUE_COLOR, 0xFF0000, 0xFF00, 0xFF},
  };
  const fakeSetup s(XCB_IMAGE_ORDER_MSB_FIRST,
                    {{1, 1, 32, {}}, {24, 24, 8, {}}, {24, 32, 32, {}}, {16, 16, 32, {}},
                     {8, 8, 32, {}}},
                    visuals);

  auto v = s.find(0x21, 24);
  ASSERT_TRUE(v.has_value()) << v.error().Text();
  EXPECT_EQ(v->Depth, 24);
  EXPECT_EQ(v->BitsPerPixel, 32);  // the last format of the depth wins
  EXPECT_EQ(v->ScanlinePad, 32);
  EXPECT_TRUE(v->MSBFirst);
  EXPECT_EQ(v->Red, 0xFF0000u);
  EXPECT_EQ(v->Bl, 0xFFu);

  v = s.find(0x23, 16);
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(v->BitsPerPixel, 16);
  EXPECT_EQ(v->Green, 0x07E0u);

  struct {
    const char* name;
    xcb_visualid_t id;
    uint8_t depth;
    const char* want;
  } failures[] = {
      {"unknown visual", 0x99, 24, "native: X11 parent visual not found"},
      {"visual at another depth", 0x21, 16, "native: X11 parent visual not found"},
      {"pseudo colour", 0x22, 8, "native: X11 visual is not TrueColor"},
      {"no pixmap format", 0x24, 32, "native: X11 depth has no pixmap format"},
  };
  for (const auto& f : failures) {
    auto r = s.find(f.id, f.depth);
    ASSERT_FALSE(r.has_value()) << f.name;
    EXPECT_EQ(r.error().Text(), f.want) << f.name;
  }

  const fakeSetup lsb(XCB_IMAGE_ORDER_LSB_FIRST, {{24, 32, 32, {}}}, visuals);
  v = lsb.find(0x21, 24);
  ASSERT_TRUE(v.has_value());
  EXPECT_FALSE(v->MSBFirst);
  EXPECT_TRUE(v->Fast());
}

// An RGBA image whose pixel (x, y) is (x * 3, y * 5, x + y, 255), offset by seed.
struct rgba {
  int w, h;
  std::vector<uint8_t> pix;
  rgba(int w, int h, int seed = 0) : w(w), h(h), pix(size_t(w) * h * 4) {
    for (int y = 0; y < h; ++y) fill(y, seed);
  }
  void fill(int y, int seed) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &pix[(size_t(y) * w + x) * 4];
      p[0] = uint8_t(x * 3 + seed);
      p[1] = uint8_t(y * 5 + seed);
      p[2] = uint8_t(x + y + seed);
      p[3] = 255;
    }
  }
  const uint8_t* at(int x, int y) const { return &pix[(size_t(y) * w + x) * 4]; }
  Image view() const { return Image{pix, w * 4, Rect{0, 0, w, h}}; }
};

// A host window with one child window in it, on a server of the suite's depth.
class Presenting : public xvfb::HostSuite {
 protected:
  static void startAtDepth(int depth) { startServer({.Width = 320, .Height = 240, .Depth = depth}); }

  void open(native::Size size) {
    ASSERT_NO_FATAL_FAILURE(connectHost(200, 150));
    auto w = Open("X11EmbedWindowID", parent,
                  Options{.Size = size, .Handler = [this](Window&, Event ev) {
                            got.push_back(ev.Kind);
                            return true;
                          }});
    ASSERT_TRUE(w.has_value()) << w.error().Text();
    win = std::move(*w);
    ASSERT_TRUE(win->Alive());
  }

  x11Window& x() { return *static_cast<x11Window*>(win->backend()); }

  // The child's pixels as the server holds them, after the child's requests were handled.
  std::vector<uint8_t> readBack(int w, int h, uint8_t* bpp = nullptr) {
    EXPECT_TRUE(win->Alive());
    xcb_connection_t* c = host->Conn();
    x11Reply<xcb_get_image_reply_t> r(xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, x().id, 0, 0, uint16_t(w), uint16_t(h), ~0u),
        nullptr));
    if (!r) return {};
    if (bpp) *bpp = r->depth;
    const uint8_t* data = xcb_get_image_data(r.get());
    return std::vector<uint8_t>(data, data + xcb_get_image_data_length(r.get()));
  }

  uint32_t pixel32(const std::vector<uint8_t>& img, int w, int x, int y) {
    const uint8_t* p = &img[(size_t(y) * w + x) * 4];
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
  }

  std::unique_ptr<Window> win;
  std::vector<EventKind> got;
};

class Present24 : public Presenting {
 protected:
  static void SetUpTestSuite() { startAtDepth(24); }
};

TEST_F(Present24, FrameReadsBackExactly) {
  open({60, 40});
  rgba img(60, 40);
  ASSERT_FALSE(win->Present(img.view()));
  EXPECT_TRUE(x().frameOK);
  EXPECT_TRUE(x().d->visual.Fast());
  const auto back = readBack(60, 40);
  ASSERT_EQ(back.size(), 60u * 40 * 4);
  for (int y = 0; y < 40; ++y) {
    for (int xx = 0; xx < 60; ++xx) {
      const uint8_t* p = img.at(xx, y);
      const uint32_t want = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
      ASSERT_EQ(pixel32(back, 60, xx, y), want) << xx << "," << y;
    }
  }
}

TEST_F(Present24, ImageTwiceTheSizeIsSampledEverySecondPixel) {
  open({50, 30});
  rgba img(100, 60);
  ASSERT_FALSE(win->Present(img.view()));
  const auto back = readBack(50, 30);
  ASSERT_EQ(back.size(), 50u * 30 * 4);
  for (int y = 0; y < 30; ++y) {
    for (int xx = 0; xx < 50; ++xx) {
      const uint8_t* p = img.at(2 * xx, 2 * y);
      const uint32_t want = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
      ASSERT_EQ(pixel32(back, 50, xx, y), want) << xx << "," << y;
    }
  }
}

TEST_F(Present24, UploadSplitsAtTheRequestLimit) {
  // A small payload limit forces several PutImage requests; the picture must not change.
  open({64, 48});
  x().d->maxRows = 64 * 4 * 5 + 17;  // five rows per request
  rgba img(64, 48, 9);
  ASSERT_FALSE(win->Present(img.view()));
  const auto back = readBack(64, 48);
  ASSERT_EQ(back.size(), 64u * 48 * 4);
  for (int y = 0; y < 48; ++y) {
    const uint8_t* p = img.at(63, y);
    ASSERT_EQ(pixel32(back, 64, 63, y), uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]) << y;
  }
}

TEST_F(Present24, PartialRectConvertsOnlyItsRows) {
  open({40, 30});
  rgba img(40, 30);
  ASSERT_FALSE(win->Present(img.view()));
  for (int y = 0; y < 30; ++y) img.fill(y, 100);
  ASSERT_FALSE(x().present(img.view(), Rect{5, 10, 20, 20}));
  const auto back = readBack(40, 30);
  ASSERT_EQ(back.size(), 40u * 30 * 4);
  rgba old(40, 30);
  for (int y : {0, 9, 10, 19, 20, 29}) {
    const uint8_t* p = (y >= 10 && y < 20 ? img : old).at(0, y);  // full rows, not columns
    EXPECT_EQ(pixel32(back, 40, 0, y), uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]) << y;
  }
}

TEST_F(Present24, ExposeRedisplaysTheKeptFrame) {
  open({30, 20});
  // Before any present there is nothing to redisplay, but the exposure is still reported.
  xcb_expose_event_t ev{};
  ev.window = x().id;
  x().handleExpose(ev);
  EXPECT_EQ(got, std::vector<EventKind>{EventExpose});

  rgba img(30, 20, 40);
  ASSERT_FALSE(win->Present(img.view()));
  // The host paints over the child, as a damaged window would look.
  xcb_connection_t* c = host->Conn();
  const xcb_gcontext_t gc = xcb_generate_id(c);
  const uint32_t white[] = {0xFFFFFF};
  xcb_create_gc(c, gc, x().id, XCB_GC_FOREGROUND, white);
  const xcb_rectangle_t all{0, 0, 30, 20};
  xcb_poly_fill_rectangle(c, x().id, gc, 1, &all);
  host->Sync();
  ASSERT_EQ(pixel32(readBack(30, 20), 30, 3, 3), 0xFFFFFFu);

  got.clear();
  ev.count = 2;
  x().handleExpose(ev);
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(pixel32(readBack(30, 20), 30, 3, 3), 0xFFFFFFu);

  ev.count = 0;
  x().handleExpose(ev);
  EXPECT_EQ(got, std::vector<EventKind>{EventExpose});
  const uint8_t* p = img.at(3, 3);
  EXPECT_EQ(pixel32(readBack(30, 20), 30, 3, 3),
            uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
}

TEST_F(Present24, Resize) {
  open({30, 20});
  // The host watches the child's configuration as well.
  xcb_connection_t* c = host->Conn();
  const uint32_t mask[] = {XCB_EVENT_MASK_STRUCTURE_NOTIFY};
  xcb_change_window_attributes(c, x().id, XCB_CW_EVENT_MASK, mask);
  host->Sync();
  rgba img(30, 20);
  ASSERT_FALSE(win->Present(img.view()));

  auto configures = [&] {
    EXPECT_TRUE(win->Alive());
    host->Sync();
    int n = 0;
    while (x11Reply<xcb_generic_event_t> ev{xcb_poll_for_event(c)}) {
      if ((ev->response_type & 0x7F) == XCB_CONFIGURE_NOTIFY) ++n;
    }
    return n;
  };
  ASSERT_FALSE(win->Resize({30, 20}));
  EXPECT_EQ(configures(), 0);
  EXPECT_TRUE(x().frameOK);

  ASSERT_FALSE(win->Resize({45, 25}));
  EXPECT_EQ(configures(), 1);
  EXPECT_FALSE(x().frameOK);
  EXPECT_EQ(win->Size(), (native::Size{45, 25}));
  x11Reply<xcb_get_geometry_reply_t> geom(
      xcb_get_geometry_reply(c, xcb_get_geometry(c, x().id), nullptr));
  ASSERT_TRUE(geom);
  EXPECT_EQ(geom->width, 45);
  EXPECT_EQ(geom->height, 25);

  // The old image is stretched into the new frame.
  ASSERT_FALSE(win->Present(img.view()));
  EXPECT_EQ(x().frame.size(), x().d->visual.Stride(45) * 25);
  EXPECT_TRUE(x().frameOK);

  auto err = x().resize({40000, 10});
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Text(), "native: invalid size");
}

TEST_F(Present24, FailedConversionKeepsThePicture) {
  open({20, 10});
  rgba img(20, 10, 3);
  ASSERT_FALSE(win->Present(img.view()));
  const auto before = readBack(20, 10);

  x().d->visual.BitsPerPixel = 12;
  rgba other(20, 10, 77);
  EXPECT_EQ(win->Present(other.view()), pixfmt::ErrFormat);
  x().d->visual.BitsPerPixel = 32;
  EXPECT_EQ(readBack(20, 10), before);

  // An empty image has no pixels to sample.
  auto err = win->Present(Image{});
  ASSERT_TRUE(err);
  EXPECT_EQ(readBack(20, 10), before);
}

TEST_F(Present24, PixelFormatLookup) {
  open({20, 10});
  xcb_connection_t* c = host->Conn();
  const xcb_setup_t* setup = xcb_get_setup(c);
  const xcb_screen_t& screen = host->Screen();
  auto v = x11FindPixelFormat(setup, &screen, screen.root_visual, screen.root_depth);
  ASSERT_TRUE(v.has_value()) << v.error().Text();
  EXPECT_EQ(v->Depth, 24);
  EXPECT_EQ(v->BitsPerPixel, 32);
  EXPECT_EQ(v->ScanlinePad, 32);
  EXPECT_TRUE(v->Fast());
  EXPECT_EQ(x().d->visualID, screen.root_visual);
  EXPECT_EQ(x().d->depth, 24);

  auto missing = x11FindPixelFormat(setup, &screen, 0x7FFFFFF, screen.root_depth);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().Text(), "native: X11 parent visual not found");
  auto wrongDepth = x11FindPixelFormat(setup, &screen, screen.root_visual, 7);
  ASSERT_FALSE(wrongDepth.has_value());
  EXPECT_EQ(wrongDepth.error().Text(), "native: X11 parent visual not found");
}

class Present16 : public Presenting {
 protected:
  static void SetUpTestSuite() { startAtDepth(16); }
};

TEST_F(Present16, ChannelsAreScaledTo565) {
  open({4, 2});
  const pixfmt::Visual& v = x().d->visual;
  EXPECT_EQ(v.BitsPerPixel, 16);
  EXPECT_EQ(v.Red, 0xF800u);
  EXPECT_EQ(v.Green, 0x07E0u);
  EXPECT_EQ(v.Bl, 0x001Fu);
  const uint8_t colours[8][3] = {{255, 255, 255}, {128, 0, 0}, {0, 128, 0}, {0, 0, 128},
                                 {0, 0, 0},       {4, 5, 6},   {10, 200, 90}, {255, 0, 255}};
  std::vector<uint8_t> pix;
  for (const auto& col : colours) pix.insert(pix.end(), {col[0], col[1], col[2], 255});
  ASSERT_FALSE(win->Present(Image{pix, 16, Rect{0, 0, 4, 2}}));
  const auto back = readBack(4, 2);
  ASSERT_EQ(back.size(), 16u);  // 4 pixels of 2 bytes, rows padded to 32 bits
  for (int i = 0; i < 8; ++i) {
    const uint8_t* p = &back[size_t(i / 4) * 8 + size_t(i % 4) * 2];
    const uint32_t got16 = uint32_t(p[0]) | uint32_t(p[1]) << 8;
    EXPECT_EQ(got16, v.Pixel(colours[i][0], colours[i][1], colours[i][2])) << i;
  }
  EXPECT_EQ(uint32_t(back[0] | back[1] << 8), 0xFFFFu);
  EXPECT_EQ(uint32_t(back[2] | back[3] << 8), 16u * 0x800);
}

class Present8 : public Presenting {
 protected:
  static void SetUpTestSuite() { startAtDepth(8); }
};

TEST_F(Present8, PseudoColorParentIsRefused) {
  auto h = xvfb::Host::Connect(server->Display());
  ASSERT_TRUE(h.has_value());
  const xcb_window_t p = (*h)->CreateWindow(40, 40);
  ASSERT_NE(p, 0u);
  auto w = Open("X11EmbedWindowID", p, Options{.Size = {20, 20}});
  ASSERT_FALSE(w.has_value());
  EXPECT_EQ(w.error().Text(), "native: X11 visual is not TrueColor");
}

}  // namespace
}  // namespace nuvrel::native
