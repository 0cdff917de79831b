// Input of the X11 window: draining the event queue, translating pointer, wheel, crossing,
// focus and key events, and handing keys the editor did not use back to the host.
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "ui/native/clipboard.h"
#include "ui/native/keysyms.h"
#include "ui/native/x11.h"

namespace nuvrel::native {

namespace {

constexpr uint8_t xembedRequestFocus = 3;
constexpr uint32_t keyPressMask = 1;
constexpr uint32_t keyReleaseMask = 2;
constexpr uint8_t notifyNormal = 0;
constexpr uint8_t notifyInferior = 2;
constexpr uint8_t notifyPointer = 5;

Modifiers modsFromState(uint16_t state) {
  Modifiers m = 0;
  if (state & XCB_MOD_MASK_SHIFT) m |= ModShift;
  if (state & XCB_MOD_MASK_CONTROL) m |= ModControl;
  if (state & XCB_MOD_MASK_1) m |= ModAlt;
  if (state & XCB_MOD_MASK_4) m |= ModMeta;
  if (state & XCB_MOD_MASK_LOCK) m |= ModCapsLock;
  return m;
}

ButtonMask buttonsFromState(uint16_t state) {
  ButtonMask b = 0;
  if (state & XCB_BUTTON_MASK_1) b |= 1u << ButtonLeft;
  if (state & XCB_BUTTON_MASK_2) b |= 1u << ButtonMiddle;
  if (state & XCB_BUTTON_MASK_3) b |= 1u << ButtonRight;
  return b;
}

Button buttonFromX(uint8_t detail) {
  switch (detail) {
    case 1: return ButtonLeft;
    case 2: return ButtonMiddle;
    case 3: return ButtonRight;
    case 8: return ButtonX1;
    case 9: return ButtonX2;
    default: return ButtonNone;
  }
}

Event pointerEvent(EventKind kind, int16_t x, int16_t y, uint16_t state) {
  Event e;
  e.Kind = kind;
  e.X = x;
  e.Y = y;
  e.Buttons = buttonsFromState(state);
  e.Mods = modsFromState(state);
  e.RawState = state;
  return e;
}

// Button press and release share one layout in the protocol.
void handleButton(x11Window& win, const xcb_button_press_event_t& ev, bool press) {
  uint8_t b = ev.detail;
  bool wheel = b >= 4 && b <= 7;
  if (wheel && !press) return;
  Event e = pointerEvent(wheel ? EventWheel : press ? EventPointerDown : EventPointerUp, ev.event_x, ev.event_y,
                         ev.state);
  if (wheel) {
    if (b == 4) e.WheelY = 1;
    if (b == 5) e.WheelY = -1;
    if (b == 6) e.WheelX = -1;
    if (b == 7) e.WheelX = 1;
  } else {
    e.Button = buttonFromX(b);
  }
  e.RawButton = b;
  e.Clicks = 1;
  win.w->deliver(std::move(e));
}

void handleFocusIn(x11Window& win, const xcb_focus_in_event_t& ev) {
  if (win.input == 0 || ev.mode != notifyNormal) return;
  if (ev.detail == notifyInferior || ev.detail == notifyPointer) return;
  win.deliverKind(EventFocusIn);
}

void handleFocusOut(x11Window& win, const xcb_focus_out_event_t& ev) {
  if (ev.mode != notifyNormal || ev.detail == notifyInferior) return;
  if (ev.detail == notifyPointer && win.input != 0) return;
  // The window gave the focus back itself: nothing was lost that the handler should act on.
  if (win.returning && ev.sequence == win.returnSequence) {
    win.returning = false;
    return;
  }
  win.focusHeld = false;
  win.deliverKind(EventFocusOut);
}

// The nearest ancestor that selects key presses, or, when no ancestor below the root does, the
// window's parent with an empty mask, so that the event goes to that window's creator. The chain
// of ancestors is the one the window watches, kept current by their structure events; only their
// masks, which may change at any time, are asked for, all in one round trip.
void findForwardTarget(x11Window& win, x11HeldKey& k) {
  xcb_connection_t* c = win.d->c();
  k.target = 0;
  k.child = 0;
  k.mask = 0;
  const size_t n = std::min(win.ancestors.size(), x11MaxAncestors);
  std::array<xcb_get_window_attributes_cookie_t, x11MaxAncestors> cookies{};
  for (size_t i = 0; i < n; ++i) cookies[i] = xcb_get_window_attributes(c, win.ancestors[i].id);
  // Each reply is read or let go, found or not.
  const auto discardFrom = [&](size_t from) {
    for (size_t j = from; j < n; ++j) xcb_discard_reply(c, cookies[j].sequence);
  };
  xcb_window_t child = win.id;
  for (size_t i = 0; i < n; ++i) {
    x11Reply<xcb_get_window_attributes_reply_t> attrs(xcb_get_window_attributes_reply(c, cookies[i], nullptr));
    const xcb_window_t ancestorID = win.ancestors[i].id;
    if (attrs && (attrs->all_event_masks & keyPressMask)) {
      k.target = ancestorID;
      k.child = child;
      k.mask = keyPressMask;
    }
    if (!attrs || k.target != 0 || (attrs->do_not_propagate_mask & keyPressMask)) {
      discardFrom(i + 1);
      return;
    }
    child = ancestorID;
  }
  k.target = n > 0 ? win.ancestors[0].id : 0;
  k.child = win.id;
}

void forwardKey(x11Window& win, const xcb_key_press_event_t& ev, const x11HeldKey& k, bool press) {
  if (k.target == 0) return;
  xcb_connection_t* c = win.d->c();
  x11Reply<xcb_translate_coordinates_reply_t> tr(xcb_translate_coordinates_reply(
      c, xcb_translate_coordinates(c, win.id, k.target, ev.event_x, ev.event_y), nullptr));
  if (!tr) return;
  xcb_key_press_event_t out{};
  out.response_type = press ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
  out.detail = ev.detail;
  out.time = ev.time;
  out.root = ev.root;
  out.event = k.target;
  out.child = k.child;
  out.root_x = ev.root_x;
  out.root_y = ev.root_y;
  out.event_x = tr->dst_x;
  out.event_y = tr->dst_y;
  out.state = ev.state;
  out.same_screen = ev.same_screen;
  uint32_t mask = k.mask;
  if (!press && mask != 0) mask = keyReleaseMask;
  xcb_send_event(c, 0, k.target, mask, reinterpret_cast<const char*>(&out));
  win.d->flush();
  win.d->echoes.push({press, ev.detail, ev.time});
}

// Key press and release share one layout in the protocol.
void handleKey(x11Window& win, const xcb_key_press_event_t& ev, bool press) {
  x11Display& d = *win.d;
  x11KeyID id{press, ev.detail, ev.time};
  if (d.echoes.take(id)) return;

  uint32_t sym = d.keymap.keysym(ev.detail, ev.state);
  Event e;
  e.Kind = press ? EventKeyDown : EventKeyUp;
  e.Key = keysymKey(sym);
  e.Mods = modsFromState(ev.state);
  e.RawKey = sym;
  e.x11Keycode = ev.detail;
  e.RawState = ev.state;
  if ((ev.state & XCB_MOD_MASK_CONTROL) == 0) e.Rune = keysymRune(sym);
  bool used = win.w->deliver(std::move(e));

  x11KeyID prev = d.lastKey;
  d.lastKey = id;
  bool forwards = !win.dead && !win.w->closed();
  x11HeldKey& k = d.keys[ev.detail];
  if (!press) {
    if (k.forwarded && k.down && forwards) forwardKey(win, ev, k, false);
    k.down = false;
    return;
  }
  // Auto-repeat arrives as a release and a press with the same keycode and time stamp; such a
  // press continues the sequence its first press started.
  bool fresh = !k.down && (ev.time == 0 || prev.press || prev.code != ev.detail || prev.time != ev.time);
  if (fresh) {
    k = x11HeldKey{};
    k.forwarded = !used;
    if (k.forwarded && forwards) findForwardTarget(win, k);
  }
  k.down = true;
  if (k.forwarded && forwards) forwardKey(win, ev, k, true);
}

x11Window* lookup(x11Display& d, xcb_window_t id) {
  auto it = d.windows.find(id);
  return it == d.windows.end() ? nullptr : it->second;
}

// The window a structure event about `about` concerns: that window, or the one watching it as
// an ancestor.
x11Window* concerned(x11Display& d, xcb_window_t about) {
  if (auto* win = lookup(d, about)) return win;
  for (auto& [id, win] : d.windows)
    if (win->ancestor(about)) return win;
  return nullptr;
}

x11Window* lookupRequestor(x11Display& d, xcb_window_t requestor) {
  if (requestor == XCB_NONE) return nullptr;
  for (auto& [id, win] : d.windows)
    if (win->pasteRequestor == requestor) return win;
  return nullptr;
}

void handleEvent(x11Display& d, const xcb_generic_event_t* ev) {
  switch (ev->response_type & 0x7F) {
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE: {
      auto& k = *reinterpret_cast<const xcb_key_press_event_t*>(ev);
      if (auto* win = lookup(d, k.event)) handleKey(*win, k, (ev->response_type & 0x7F) == XCB_KEY_PRESS);
      break;
    }
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
      auto& b = *reinterpret_cast<const xcb_button_press_event_t*>(ev);
      if (auto* win = lookup(d, b.event)) handleButton(*win, b, (ev->response_type & 0x7F) == XCB_BUTTON_PRESS);
      break;
    }
    case XCB_MOTION_NOTIFY: {
      auto& m = *reinterpret_cast<const xcb_motion_notify_event_t*>(ev);
      if (auto* win = lookup(d, m.event)) win->w->deliver(pointerEvent(EventPointerMove, m.event_x, m.event_y, m.state));
      break;
    }
    case XCB_ENTER_NOTIFY:
    case XCB_LEAVE_NOTIFY: {
      auto& c = *reinterpret_cast<const xcb_enter_notify_event_t*>(ev);
      EventKind kind = (ev->response_type & 0x7F) == XCB_ENTER_NOTIFY ? EventPointerEnter : EventPointerLeave;
      if (auto* win = lookup(d, c.event)) win->w->deliver(pointerEvent(kind, c.event_x, c.event_y, c.state));
      break;
    }
    case XCB_FOCUS_IN: {
      auto& f = *reinterpret_cast<const xcb_focus_in_event_t*>(ev);
      if (auto* win = lookup(d, f.event)) handleFocusIn(*win, f);
      break;
    }
    case XCB_FOCUS_OUT: {
      auto& f = *reinterpret_cast<const xcb_focus_out_event_t*>(ev);
      if (auto* win = lookup(d, f.event)) handleFocusOut(*win, f);
      break;
    }
    case XCB_EXPOSE: {
      auto& x = *reinterpret_cast<const xcb_expose_event_t*>(ev);
      if (auto* win = lookup(d, x.window)) win->handleExpose(x);
      break;
    }
    case XCB_CLIENT_MESSAGE: {
      auto& m = *reinterpret_cast<const xcb_client_message_event_t*>(ev);
      if (auto* win = lookup(d, m.window)) win->handleClientMessage(m);
      break;
    }
    // Structure events of the window itself and of the ancestors it watches.
    case XCB_UNMAP_NOTIFY: {
      auto& u = *reinterpret_cast<const xcb_unmap_notify_event_t*>(ev);
      if (auto* win = concerned(d, u.window)) win->handleUnmap(u);
      break;
    }
    case XCB_MAP_NOTIFY: {
      auto& m = *reinterpret_cast<const xcb_map_notify_event_t*>(ev);
      if (auto* win = concerned(d, m.window)) win->handleMap(m);
      break;
    }
    case XCB_REPARENT_NOTIFY: {
      auto& r = *reinterpret_cast<const xcb_reparent_notify_event_t*>(ev);
      if (auto* win = concerned(d, r.window)) win->handleReparent(r);
      break;
    }
    case XCB_VISIBILITY_NOTIFY: {
      auto& v = *reinterpret_cast<const xcb_visibility_notify_event_t*>(ev);
      if (auto* win = lookup(d, v.window)) win->handleVisibility(v);
      break;
    }
    case XCB_DESTROY_NOTIFY: {
      auto& x = *reinterpret_cast<const xcb_destroy_notify_event_t*>(ev);
      if (x.event != x.window) break;
      if (auto* win = lookup(d, x.window)) win->handleDestroy(x);
      break;
    }
    case XCB_SELECTION_NOTIFY: {
      auto& s = *reinterpret_cast<const xcb_selection_notify_event_t*>(ev);
      if (auto* win = lookupRequestor(d, s.requestor)) x11HandleSelectionNotify(*win, s);
      break;
    }
    case XCB_MAPPING_NOTIFY: {
      auto& m = *reinterpret_cast<const xcb_mapping_notify_event_t*>(ev);
      if (m.request == XCB_MAPPING_MODIFIER || m.request == XCB_MAPPING_KEYBOARD) {
        if (auto km = loadKeyboardMap(d.c())) d.keymap = std::move(*km);
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace

int x11Window::pump(int limit) {
  xcb_connection_t* c = d ? d->c() : nullptr;
  if (c == nullptr) return 0;
  // Only after requests of its own does the window wait for the server: once this round trip
  // is answered, everything they caused is queued. An idle window sends nothing and so never
  // waits; its pump is one read that finds nothing.
  if (d->unsettled) {
    d->unsettled = false;
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  }
  int n = 0;
  while (n < limit) {
    xcb_generic_event_t* ev = xcb_poll_for_event(c);
    if (ev == nullptr) break;
    n++;
    if (ev->response_type != 0) handleEvent(*d, ev);
    std::free(ev);
    if (w->closed()) return n;
  }
  // A server that goes away sends no DestroyNotify; the read that finds its connection closed
  // marks the connection broken, and the window is gone with it.
  if (!dead && xcb_connection_has_error(c)) gone();
  return n;
}

bool x11Window::capture() {
  xcb_connection_t* c = d ? d->c() : nullptr;
  if (c == nullptr) return false;
  x11Reply<xcb_grab_pointer_reply_t> r(xcb_grab_pointer_reply(
      c,
      xcb_grab_pointer(c, 0, id, XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_BUTTON_MOTION,
                       XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
      nullptr));
  return r && r->status == XCB_GRAB_STATUS_SUCCESS;
}

void x11Window::releaseCapture() {
  xcb_connection_t* c = d ? d->c() : nullptr;
  if (c == nullptr) return;
  xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
  d->flush();
}

void x11Window::holdFocus() {
  xcb_connection_t* c = d ? d->c() : nullptr;
  if (c == nullptr || dead || focusHeld) return;
  x11Reply<xcb_get_input_focus_reply_t> had(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  if (!had) return;
  if (had->focus == id) {
    // The press that opened the entry took it already (a window without an embedder does);
    // it goes back where the window's own focus reverts to.
    focusReturn = parent;
    focusReturnRevert = XCB_INPUT_FOCUS_PARENT;
  } else {
    focusReturn = had->focus;
    focusReturnRevert = had->revert_to;
  }
  // Checked: a window that cannot be seen cannot take the focus, and then holds nothing.
  if (x11Check("SetInputFocus", c, xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_PARENT, id, XCB_CURRENT_TIME))) {
    return;
  }
  // A focus-out of an earlier hand-back may still be on its way; it stays no loss.
  focusHeld = true;
}

void x11Window::returnFocus() {
  xcb_connection_t* c = d ? d->c() : nullptr;
  if (!focusHeld) return;
  focusHeld = false;
  if (c == nullptr || dead) return;
  auto give = [&](uint8_t revert, xcb_window_t to) {
    const xcb_void_cookie_t cookie = xcb_set_input_focus_checked(c, revert, to, XCB_CURRENT_TIME);
    returning = true;
    returnSequence = uint16_t(cookie.sequence);
    return !x11Check("SetInputFocus", c, cookie);
  };
  // The window that had it may be gone or hidden by now.
  if (!give(focusReturnRevert, focusReturn)) give(XCB_INPUT_FOCUS_PARENT, parent);
}

void x11Window::focus() {
  xcb_connection_t* c = d ? d->c() : nullptr;
  if (c == nullptr) return;
  if (embedder != 0) {
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = embedder;
    m.type = d->atoms.embed;
    m.data.data32[0] = XCB_CURRENT_TIME;
    m.data.data32[1] = xembedRequestFocus;
    xcb_send_event(c, 0, embedder, 0, reinterpret_cast<const char*>(&m));
  } else {
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, id, XCB_CURRENT_TIME);
  }
  d->flush();
}

}  // namespace nuvrel::native
