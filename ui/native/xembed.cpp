#include "ui/native/x11.h"

namespace nuvrel::native {

void x11Window::handleClientMessage(const xcb_client_message_event_t& ev) {
  if (d->atoms.embed == 0 || ev.type != d->atoms.embed || ev.format != 32) return;
  switch (ev.data.data32[1]) {
    case xembedEmbeddedNotify:
      embedder = ev.data.data32[3];
      break;
    case xembedWindowDeactivate:
    case xembedFocusOut:
      // While the window holds the real focus, these only tell that the embedder's toplevel
      // lost it to this very window; the window's own focus-out tells when it goes elsewhere.
      if (!focusHeld) deliverKind(EventFocusOut);
      break;
    case xembedFocusIn:
      if (input != 0) deliverKind(EventFocusIn);
      break;
    default:
      break;
  }
}

}  // namespace nuvrel::native
