#include <algorithm>

#include "ui/native/x11.h"

namespace nuvrel::native {

namespace {

const errors::Error errVisualNotFound = errors::New("native: X11 parent visual not found");
const errors::Error errNotTrueColor = errors::New("native: X11 visual is not TrueColor");
const errors::Error errNoPixmapFormat = errors::New("native: X11 depth has no pixmap format");

constexpr size_t putImageFixedBytes = 24;

}  // namespace

size_t x11MaxImageBytes(uint32_t maxRequestLength) {
  const size_t bytes = size_t(maxRequestLength) * 4;
  return bytes > putImageFixedBytes ? bytes - putImageFixedBytes : 0;
}

size_t x11RowsPerPut(size_t maxRows, size_t stride) {
  if (stride == 0) return 1;
  return std::max<size_t>(1, maxRows / stride);
}

errors::Result<pixfmt::Visual> x11FindPixelFormat(const xcb_setup_t* setup,
                                                  const xcb_screen_t* screen,
                                                  xcb_visualid_t visualID, uint8_t depth) {
  const xcb_visualtype_t* found = nullptr;
  for (auto di = xcb_screen_allowed_depths_iterator(screen); di.rem && !found;
       xcb_depth_next(&di)) {
    if (di.data->depth != depth) continue;
    for (auto vi = xcb_depth_visuals_iterator(di.data); vi.rem; xcb_visualtype_next(&vi)) {
      if (vi.data->visual_id == visualID) {
        found = vi.data;
        break;
      }
    }
  }
  if (found == nullptr) return errors::Fail(errVisualNotFound);
  if (found->_class != XCB_VISUAL_CLASS_TRUE_COLOR) return errors::Fail(errNotTrueColor);

  pixfmt::Visual v;
  v.Depth = depth;
  v.MSBFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
  v.Red = found->red_mask;
  v.Green = found->green_mask;
  v.Bl = found->blue_mask;
  const xcb_format_t* formats = xcb_setup_pixmap_formats(setup);
  for (int i = 0, n = xcb_setup_pixmap_formats_length(setup); i < n; ++i) {
    if (formats[i].depth == depth) {
      v.BitsPerPixel = formats[i].bits_per_pixel;
      v.ScanlinePad = formats[i].scanline_pad;
    }
  }
  if (v.BitsPerPixel == 0) return errors::Fail(errNoPixmapFormat);
  return v;
}

errors::Error x11Window::createGC() {
  xcb_connection_t* c = d->c();
  const xcb_gcontext_t id = xcb_generate_id(c);
  if (id == xcb_gcontext_t(-1)) return x11Failure("allocate graphics context ID", c, nullptr);
  const uint32_t values[] = {0};  // no GraphicsExpose events
  auto err = x11Check("CreateGC", c,
                      xcb_create_gc_checked(c, id, this->id, XCB_GC_GRAPHICS_EXPOSURES, values));
  if (err) return err;
  gc = id;
  return {};
}

errors::Error x11Window::present(const Image& img, Rect r) {
  if (dead) return ErrParentGone;
  const size_t stride = d->visual.Stride(width);
  const size_t length = stride * size_t(height);
  if (frame.size() != length) {
    frame.assign(length, 0);
    frameOK = false;
  }
  int y0 = 0, y1 = height;
  if (img.Bounds.Dx() == width && img.Bounds.Dy() == height && frameOK && r != img.Bounds) {
    y0 = r.Y0 - img.Bounds.Y0;
    y1 = r.Y1 - img.Bounds.Y0;
  }
  if (auto err = d->visual.Convert(frame, img, width, height, y0, y1)) return err;
  frameOK = true;
  put(y0, y1);
  return {};
}

void x11Window::put(int y0, int y1) {
  if (dead || !d->conn) return;
  xcb_connection_t* c = d->c();
  const size_t stride = d->visual.Stride(width);
  if (stride == 0 || frame.size() < stride * size_t(height)) return;
  if (stride > d->maxRows) {
    // A row longer than the plain request limit only fits as an extended-length request; the
    // client closes the connection on a request that fits neither.
    if (stride + putImageFixedBytes > size_t(xcb_get_maximum_request_length(c)) * 4) return;
  }
  const size_t rows = x11RowsPerPut(d->maxRows, stride);
  for (int y = y0; y < y1;) {
    const int h = int(std::min<size_t>(rows, size_t(y1 - y)));
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, id, gc, uint16_t(width), uint16_t(h), 0,
                  int16_t(y), 0, d->depth, uint32_t(size_t(h) * stride),
                  frame.data() + size_t(y) * stride);
    y += h;
  }
  d->flush();
}

void x11Window::handleExpose(const xcb_expose_event_t& ev) {
  if (ev.count != 0) return;
  if (frameOK) put(0, height);
  deliverKind(EventExpose);
}

errors::Error x11Window::resize(native::Size s) {
  if (dead) return ErrParentGone;
  if (s.Width <= 0 || s.Height <= 0 || s.Width > x11MaxSide || s.Height > x11MaxSide) {
    return errInvalidSize;
  }
  if (s.Width == width && s.Height == height) return {};
  width = s.Width;
  height = s.Height;
  frameOK = false;
  const uint32_t values[] = {uint32_t(width), uint32_t(height)};
  xcb_configure_window(d->c(), id, x11SizeMask, values);
  d->flush();
  return {};
}

}  // namespace nuvrel::native
