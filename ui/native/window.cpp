#include "ui/native/window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "framework/text/text.h"
#include "ui/native/x11.h"

namespace nuvrel::native {

const errors::Error ErrClosed = errors::New("native: window closed");
const errors::Error ErrParentGone = errors::New("native: parent window is gone");
const errors::Error ErrUnsupported = errors::New("native: unsupported");
const errors::Error errInvalidSize = errors::New("native: invalid size");

namespace {

const errors::Error errInvalidParent = errors::New("native: invalid parent or size");
const errors::Error errNotInputOutput =
    errors::New("native: X11 parent is not an InputOutput window");
const errors::Error errScreenNotFound = errors::New("native: X11 parent's screen not found");

const char* connErrorName(int code) {
  switch (code) {
    case XCB_CONN_ERROR: return "socket or stream error";
    case XCB_CONN_CLOSED_EXT_NOTSUPPORTED: return "extension not supported";
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT: return "out of memory";
    case XCB_CONN_CLOSED_REQ_LEN_EXCEED: return "request too long";
    case XCB_CONN_CLOSED_PARSE_ERR: return "invalid display name";
    case XCB_CONN_CLOSED_INVALID_SCREEN: return "no such screen";
    default: return "connection failed";
  }
}

errors::Result<x11Conn> connect() {
  // A null name makes the client read DISPLAY.
  x11Conn conn(xcb_connect(nullptr, nullptr));
  if (const int code = xcb_connection_has_error(conn.get())) {
    const char* display = std::getenv("DISPLAY");
    return errors::Fail(errors::New(text::Sprintf(
        "native: X11 connect to %s: %s", text::Quote(display ? display : "").c_str(),
        connErrorName(code))));
  }
  return conn;
}

// Creates the child window of `parent` and announces it to the embedder.
errors::Result<std::unique_ptr<x11Window>> openChild(std::unique_ptr<x11Display> d, Window* w,
                                                     xcb_window_t parent, const Options& opts) {
  xcb_connection_t* c = d->c();
  const xcb_setup_t* setup = xcb_get_setup(c);
  if (setup == nullptr) return errors::Fail(x11Failure("setup", c, nullptr));

  auto attrCookie = xcb_get_window_attributes(c, parent);
  auto geomCookie = xcb_get_geometry(c, parent);
  x11Reply<xcb_get_window_attributes_reply_t> attrs(
      xcb_get_window_attributes_reply(c, attrCookie, nullptr));
  x11Reply<xcb_get_geometry_reply_t> geom(xcb_get_geometry_reply(c, geomCookie, nullptr));
  if (!attrs || !geom) return errors::Fail(ErrParentGone);
  if (attrs->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT) return errors::Fail(errNotInputOutput);

  const xcb_screen_t* screen = nullptr;
  for (auto it = xcb_setup_roots_iterator(setup); it.rem; xcb_screen_next(&it)) {
    if (it.data->root == geom->root) {
      screen = it.data;
      break;
    }
  }
  if (screen == nullptr) return errors::Fail(errScreenNotFound);
  d->root = geom->root;

  auto visual = x11FindPixelFormat(setup, screen, attrs->visual, geom->depth);
  if (!visual) return errors::Fail(visual.error());
  d->visual = *visual;
  d->visualID = attrs->visual;
  d->depth = geom->depth;
  d->maxRows = x11MaxImageBytes(setup->maximum_request_length);

  auto keymap = loadKeyboardMap(c);
  if (!keymap) return errors::Fail(keymap.error());
  d->keymap = std::move(*keymap);

  // All five requests go out before the first reply is awaited: one round trip, not five.
  static constexpr const char* names[] = {"_XEMBED", "_XEMBED_INFO", "CLIPBOARD", "UTF8_STRING",
                                          "NUVREL_NATIVE_PASTE"};
  constexpr size_t atomCount = std::size(names);
  xcb_intern_atom_cookie_t cookies[atomCount];
  for (size_t i = 0; i < atomCount; ++i) {
    cookies[i] = xcb_intern_atom(c, 0, uint16_t(std::strlen(names[i])), names[i]);
  }
  xcb_atom_t* slots[atomCount] = {&d->atoms.embed, &d->atoms.embedInfo, &d->atoms.clipboard,
                                  &d->atoms.utf8, &d->atoms.paste};
  for (size_t i = 0; i < atomCount; ++i) {
    x11Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(c, cookies[i], nullptr));
    *slots[i] = r ? r->atom : 0;
  }

  const xcb_window_t id = xcb_generate_id(c);
  if (id == xcb_window_t(-1)) return errors::Fail(x11Failure("allocate window ID", c, nullptr));

  auto x = std::make_unique<x11Window>(std::move(d), w, opts.Input);
  x11Display& disp = *x->d;
  const uint32_t values[] = {0, 0, x11EventMask(opts.Input)};
  auto cookie = xcb_create_window_checked(
      c, XCB_COPY_FROM_PARENT, id, parent, 0, 0, uint16_t(opts.Size.Width),
      uint16_t(opts.Size.Height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
      XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK, values);
  if (auto err = x11Check("CreateWindow", c, cookie)) {
    // Nothing was created; closing must not destroy a window of that ID.
    x->dead = true;
    return errors::Fail(ErrParentGone);
  }
  x->id = id;
  x->parent = parent;
  disp.windows[id] = x.get();
  x->watchAncestors();

  if (!opts.Title.empty()) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, disp.atoms.wmName, XCB_ATOM_STRING, 8,
                        uint32_t(opts.Title.size()), opts.Title.data());
  }
  const uint32_t info[] = {0, 1};  // version 0, XEMBED_MAPPED
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, disp.atoms.embedInfo, disp.atoms.embedInfo,
                      32, 2, info);

  if (auto err = x->createGC()) {
    x->close();
    return errors::Fail(err);
  }
  x->width = opts.Size.Width;
  x->height = opts.Size.Height;
  xcb_map_window(c, id);
  disp.flush();
  return x;
}

}  // namespace

errors::Error x11Failure(const char* request, xcb_connection_t* conn, xcb_generic_error_t* err) {
  if (err != nullptr) {
    auto e = errors::New(text::Sprintf("native: %s: X11 error %d", request, int(err->error_code)));
    std::free(err);
    return e;
  }
  const int code = conn ? xcb_connection_has_error(conn) : XCB_CONN_ERROR;
  return errors::New(
      text::Sprintf("native: %s: X11 connection %s", request, connErrorName(code ? code : -1)));
}

errors::Error x11Check(const char* request, xcb_connection_t* conn, xcb_void_cookie_t cookie) {
  if (xcb_generic_error_t* err = xcb_request_check(conn, cookie)) {
    return x11Failure(request, conn, err);
  }
  if (xcb_connection_has_error(conn)) return x11Failure(request, conn, nullptr);
  return {};
}

uint32_t x11EventMask(InputMask input) { return x11BaseEvents | (input ? x11InputEvents : 0); }

void x11Display::flush() {
  xcb_flush(c());
  unsettled = true;
}

void x11Display::clearKeyboard() {
  keys.fill(x11HeldKey{});
  lastKey = x11KeyID{};
  echoes.clear();
}

x11Window::~x11Window() { close(); }

bool x11Window::alive() {
  if (dead) return false;
  xcb_connection_t* c = d->c();
  x11Reply<xcb_get_window_attributes_reply_t> r(
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr));
  return r != nullptr;
}

void x11Window::close() {
  if (!d || !d->conn) return;
  xcb_connection_t* c = d->c();
  if (!dead) {
    // Handed back before the window goes: the focus would otherwise revert to the parent, not to
    // the window that had it.
    returnFocus();
    xcb_destroy_window(c, id);
    // The reply proves the destruction has reached the server.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  }
  dead = true;
  d->windows.erase(id);
  d->conn.reset();
}

void x11Window::handleUnmap(const xcb_unmap_notify_event_t& ev) {
  if (ev.window != ev.event) return;
  if (x11Ancestor* a = ancestor(ev.window)) a->mapped = false;
  if (ev.window != id) return;
  mapped = false;
  d->clearKeyboard();
  deliverKind(EventFocusOut);
}

void x11Window::handleMap(const xcb_map_notify_event_t& ev) {
  if (ev.window != ev.event) return;
  if (x11Ancestor* a = ancestor(ev.window)) a->mapped = true;
  if (ev.window == id) mapped = true;
}

void x11Window::handleReparent(const xcb_reparent_notify_event_t& ev) {
  if (ev.window != ev.event) return;
  if (ev.window == id) {
    parent = ev.parent;
  } else if (!ancestor(ev.window)) {
    return;
  }
  // The windows above the one that moved are others now.
  watchAncestors();
}

void x11Window::handleVisibility(const xcb_visibility_notify_event_t& ev) {
  if (ev.window == id) obscured = ev.state == XCB_VISIBILITY_FULLY_OBSCURED;
}

void x11Window::watchAncestors() {
  ancestors.clear();
  xcb_connection_t* c = d->c();
  const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  for (xcb_window_t cur = parent; cur != XCB_NONE && cur != d->root && ancestors.size() < x11MaxAncestors;) {
    // Selected before the map state is read, so that a change in between arrives as an event.
    xcb_change_window_attributes(c, cur, XCB_CW_EVENT_MASK, &mask);
    auto attrCookie = xcb_get_window_attributes(c, cur);
    auto treeCookie = xcb_query_tree(c, cur);
    x11Reply<xcb_get_window_attributes_reply_t> attrs(xcb_get_window_attributes_reply(c, attrCookie, nullptr));
    x11Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, treeCookie, nullptr));
    // A window destroyed meanwhile ends the walk; its destruction reaches the child too.
    if (!attrs || !tree) return;
    ancestors.push_back({cur, attrs->map_state != XCB_MAP_STATE_UNMAPPED});
    cur = tree->parent;
  }
}

x11Ancestor* x11Window::ancestor(xcb_window_t ancestorID) {
  for (x11Ancestor& a : ancestors)
    if (a.id == ancestorID) return &a;
  return nullptr;
}

bool x11Window::visible() {
  if (dead || !mapped || obscured) return false;
  return std::all_of(ancestors.begin(), ancestors.end(), [](const x11Ancestor& a) { return a.mapped; });
}

void x11Window::handleDestroy(const xcb_destroy_notify_event_t& ev) {
  if (ev.window != id || ev.event != id) return;
  gone();
}

void x11Window::gone() {
  d->clearKeyboard();
  dead = true;
  d->windows.erase(id);
  deliverKind(EventDestroyed);
}

bool x11Window::deliverKind(EventKind kind) {
  Event ev;
  ev.Kind = kind;
  return w->deliver(std::move(ev));
}

bool Supports(Platform platform) { return platform == PlatformX11EmbedWindowID; }

void Window::Close() {
  if (closed_) return;
  closed_ = true;
  if (backend_) backend_->close();
}

bool Window::Alive() { return !closed_ && backend_ && backend_->alive(); }

native::Size Window::Size() {
  if (closed_ || !backend_) return {};
  return backend_->size();
}

double Window::BackingScale() {
  if (closed_ || !backend_) return 1;
  return backend_->backingScale();
}

native::Size Window::BackingSize() {
  const native::Size s = Size();
  const double scale = BackingScale();
  return {int32_t(double(s.Width) * scale + 0.5), int32_t(double(s.Height) * scale + 0.5)};
}

errors::Error Window::Resize(native::Size size) {
  if (closed_ || !backend_) return ErrClosed;
  if (size.Width <= 0 || size.Height <= 0) return errInvalidSize;
  return backend_->resize(size);
}

errors::Error Window::Present(const Image& img) {
  if (closed_ || !backend_) return {};
  return backend_->present(img, img.Bounds);
}

int Window::Pump(int limit) {
  if (closed_ || !backend_) return 0;
  return backend_->pump(limit);
}

bool Window::Capture() { return !closed_ && backend_ && backend_->capture(); }

void Window::ReleaseCapture() {
  if (!closed_ && backend_) backend_->releaseCapture();
}

void Window::Focus() {
  if (!closed_ && backend_) backend_->focus();
}

void Window::HoldFocus() {
  if (!closed_ && backend_) backend_->holdFocus();
}

void Window::ReturnFocus() {
  if (!closed_ && backend_) backend_->returnFocus();
}

errors::Error Window::SetClipboardText(std::string_view text) {
  if (closed_ || !backend_) return ErrClosed;
  return backend_->setClipboardText(text);
}

void Window::RequestClipboardText() {
  if (!closed_ && backend_) backend_->requestClipboardText();
}

bool Window::Visible() { return !closed_ && backend_ && backend_->visible(); }

uint64_t Window::ID() { return closed_ || !backend_ ? 0 : backend_->nativeID(); }

bool Window::deliver(Event ev) {
  if (closed_ || !handler_) return false;
  return handler_(*this, std::move(ev));
}

errors::Result<std::unique_ptr<Window>> Open(Platform platform, uintptr_t parent, Options opts) {
  if (parent == 0 || opts.Size.Width <= 0 || opts.Size.Height <= 0 ||
      opts.Size.Width > x11MaxSide || opts.Size.Height > x11MaxSide) {
    return errors::Fail(errInvalidParent);
  }
  auto w = std::make_unique<Window>(std::move(opts.Handler));
  if (!Supports(platform)) return errors::Fail(ErrUnsupported);
  // X window IDs are 32 bits; a wider handle cannot name the host's window.
  if (parent > UINT32_MAX) return errors::Fail(ErrParentGone);

  auto conn = connect();
  if (!conn) return errors::Fail(conn.error());
  auto d = std::make_unique<x11Display>();
  d->conn = std::move(*conn);
  auto x = openChild(std::move(d), w.get(), xcb_window_t(parent), opts);
  if (!x) return errors::Fail(x.error());
  w->setBackend(std::move(*x));
  return w;
}

}  // namespace nuvrel::native
