#include "pkg/ui/native/x11.h"

namespace nuvrel::native {

void x11Window::handleClientMessage(const xcb_client_message_event_t& ev) {
  if (d->atoms.embed == 0 || ev.type != d->atoms.embed || ev.format != 32) return;
  switch (ev.data.data32[1]) {
    case xembedEmbeddedNotify:
      embedder = ev.data.data32[3];
      break;
    case xembedWindowDeactivate:
    case xembedFocusOut:
      deliverKind(EventFocusOut);
      break;
    case xembedFocusIn:
      if (input != 0) deliverKind(EventFocusIn);
      break;
    default:
      break;
  }
}

}  // namespace nuvrel::native
