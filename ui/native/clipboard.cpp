#include "ui/native/clipboard.h"

#include <sys/socket.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "ui/native/x11.h"

namespace nuvrel::native {

const errors::Error errClipboardText = errors::New("native: clipboard text empty or too long");
const errors::Error errClipboardRefused = errors::New("native: clipboard ownership refused");

namespace {

constexpr xcb_atom_t atomString = 31;
constexpr xcb_atom_t atomAtom = 4;

struct x11ClipboardOwner {
  xcb_connection_t* conn = nullptr;
  xcb_window_t win = 0;
  struct {
    xcb_atom_t clipboard = 0, utf8 = 0, targets = 0, text = 0;
  } atoms;
  std::promise<void> donePromise;
  std::shared_future<void> done;
  // Under the clipboard's mu.
  std::string text;
  bool closed = false;
};

struct x11OwnerThread {
  std::thread thread;
  std::shared_future<void> done;
};

struct x11Clipboard {
  std::mutex mu;
  std::shared_ptr<x11ClipboardOwner> owner;
  // Every owner thread not yet joined: the library's code must outlive them all.
  std::vector<x11OwnerThread> threads;
};

// Never destroyed: an owner thread may still be running while the process exits.
std::atomic<x11Clipboard*> created{nullptr};

x11Clipboard& clipboard() {
  static x11Clipboard* c = [] {
    auto* made = new x11Clipboard;
    created.store(made);
    return made;
  }();
  return *c;
}

errors::Result<std::shared_ptr<x11ClipboardOwner>> createOwner() {
  int screenNum = 0;
  xcb_connection_t* conn = xcb_connect(nullptr, &screenNum);
  if (xcb_connection_has_error(conn)) {
    auto err = x11Failure("clipboard connect", conn, nullptr);
    xcb_disconnect(conn);
    return errors::Fail(err);
  }
  auto fail = [&](errors::Error err) {
    xcb_disconnect(conn);
    return errors::Fail(std::move(err));
  };

  static constexpr const char* names[] = {"CLIPBOARD", "UTF8_STRING", "TARGETS", "TEXT"};
  xcb_intern_atom_cookie_t cookies[4];
  for (int i = 0; i < 4; i++) cookies[i] = xcb_intern_atom(conn, 0, uint16_t(std::strlen(names[i])), names[i]);
  xcb_atom_t atoms[4] = {};
  errors::Error firstErr;
  for (int i = 0; i < 4; i++) {
    xcb_generic_error_t* err = nullptr;
    auto* r = xcb_intern_atom_reply(conn, cookies[i], &err);
    if (r == nullptr) {
      if (!firstErr) firstErr = x11Failure("InternAtom", conn, err);
      else std::free(err);
      continue;
    }
    atoms[i] = r->atom;
    std::free(r);
  }
  if (firstErr) return fail(firstErr);

  const xcb_setup_t* setup = xcb_get_setup(conn);
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
  for (int i = 0; i < screenNum && it.rem > 0; i++) xcb_screen_next(&it);
  if (it.rem == 0) return fail(errors::New("native: X11 default screen not found"));
  xcb_window_t root = it.data->root;

  xcb_window_t win = xcb_generate_id(conn);
  if (win == uint32_t(-1)) return fail(x11Failure("allocate window ID", conn, nullptr));
  uint32_t overrideRedirect = 1;
  if (auto err = x11Check("CreateWindow", conn,
                          xcb_create_window_checked(conn, 0, win, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                                                    0, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect))) {
    return fail(err);
  }

  auto o = std::make_shared<x11ClipboardOwner>();
  o->conn = conn;
  o->win = win;
  o->atoms = {atoms[0], atoms[1], atoms[2], atoms[3]};
  o->done = o->donePromise.get_future().share();
  return o;
}

// Under mu: the owner is closed, forgets its text and no longer serves the clipboard.
void forgetLocked(x11Clipboard& c, const std::shared_ptr<x11ClipboardOwner>& o) {
  o->closed = true;
  o->text.clear();
  if (c.owner == o) c.owner.reset();
}

// Under mu. Closing the socket wakes the owner's thread, which then disconnects; the
// connection object itself must stay valid until that thread has left its event wait.
void shutdownLocked(x11Clipboard& c, const std::shared_ptr<x11ClipboardOwner>& o) {
  if (!o->closed) ::shutdown(xcb_get_file_descriptor(o->conn), SHUT_RDWR);
  forgetLocked(c, o);
}

void answerRequest(x11Clipboard& c, x11ClipboardOwner& o, const xcb_selection_request_event_t& req) {
  std::string text;
  {
    std::lock_guard lock(c.mu);
    text = o.text;
  }
  xcb_atom_t property = req.property != XCB_NONE ? req.property : req.target;
  xcb_selection_notify_event_t notify{};
  notify.response_type = XCB_SELECTION_NOTIFY;
  notify.time = req.time;
  notify.requestor = req.requestor;
  notify.selection = req.selection;
  notify.target = req.target;
  notify.property = XCB_NONE;

  if (!text.empty() && req.owner == o.win && req.selection == o.atoms.clipboard) {
    auto put = [&](xcb_atom_t type, uint8_t format, uint32_t n, const void* data) {
      xcb_change_property(o.conn, XCB_PROP_MODE_REPLACE, req.requestor, property, type, format, n, data);
      notify.property = property;
    };
    if (req.target == o.atoms.targets) {
      xcb_atom_t targets[4] = {o.atoms.targets, o.atoms.utf8, atomString, o.atoms.text};
      put(atomAtom, 32, 4, targets);
    } else if (req.target == o.atoms.utf8) {
      put(o.atoms.utf8, 8, uint32_t(text.size()), text.data());
    } else if (req.target == atomString) {
      std::string latin = latin1FromUTF8(text);
      put(atomString, 8, uint32_t(latin.size()), latin.data());
    } else if (req.target == o.atoms.text) {
      bool isLatin1 = false;
      std::string latin = latin1FromUTF8(text, &isLatin1);
      if (isLatin1) put(atomString, 8, uint32_t(latin.size()), latin.data());
      else put(o.atoms.utf8, 8, uint32_t(text.size()), text.data());
    }
  }
  xcb_send_event(o.conn, 0, req.requestor, 0, reinterpret_cast<const char*>(&notify));
  xcb_flush(o.conn);
}

void handleClear(x11Clipboard& c, const std::shared_ptr<x11ClipboardOwner>& o, const xcb_selection_clear_event_t& ev) {
  if (ev.owner != o->win || ev.selection != o->atoms.clipboard) return;
  std::lock_guard lock(c.mu);
  if (o->closed) return;
  auto* r = xcb_get_selection_owner_reply(o->conn, xcb_get_selection_owner(o->conn, o->atoms.clipboard), nullptr);
  bool stillOurs = r != nullptr && r->owner == o->win;
  std::free(r);
  if (!stillOurs) shutdownLocked(c, o);
}

void serve(std::shared_ptr<x11ClipboardOwner> o) {
  x11Clipboard& c = clipboard();
  while (xcb_generic_event_t* ev = xcb_wait_for_event(o->conn)) {
    switch (ev->response_type & 0x7F) {
      case XCB_SELECTION_REQUEST:
        answerRequest(c, *o, *reinterpret_cast<xcb_selection_request_event_t*>(ev));
        break;
      case XCB_SELECTION_CLEAR:
        handleClear(c, o, *reinterpret_cast<xcb_selection_clear_event_t*>(ev));
        break;
      default:
        break;
    }
    std::free(ev);
  }
  {
    std::lock_guard lock(c.mu);
    forgetLocked(c, o);
  }
  xcb_disconnect(o->conn);
  o->conn = nullptr;
  o->donePromise.set_value();
}

}  // namespace

errors::Error clipboardSetText(std::string_view text) {
  if (text.empty() || text.size() > maxClipboardBytes) return errClipboardText;
  x11Clipboard& c = clipboard();
  std::lock_guard lock(c.mu);
  bool existed = c.owner != nullptr;
  for (;;) {
    if (!c.owner) {
      auto created = createOwner();
      if (!created) return created.error();
      c.owner = *created;
      std::erase_if(c.threads, [](x11OwnerThread& t) {
        if (t.done.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
        t.thread.join();
        return true;
      });
      c.threads.push_back({std::thread(serve, c.owner), c.owner->done});
    }
    std::shared_ptr<x11ClipboardOwner> o = c.owner;
    xcb_set_selection_owner(o->conn, o->win, o->atoms.clipboard, XCB_CURRENT_TIME);
    xcb_generic_error_t* err = nullptr;
    auto* r = xcb_get_selection_owner_reply(o->conn, xcb_get_selection_owner(o->conn, o->atoms.clipboard), &err);
    bool confirmed = r != nullptr && r->owner == o->win;
    bool failed = r == nullptr;
    std::free(r);
    std::free(err);
    if (confirmed) {
      o->text.assign(text);
      return {};
    }
    shutdownLocked(c, o);
    if (!(failed && existed)) break;
    existed = false;
  }
  return errClipboardRefused;
}

uint32_t clipboardOwnerWindow() {
  x11Clipboard& c = clipboard();
  std::lock_guard lock(c.mu);
  return c.owner ? c.owner->win : 0;
}

errors::Error x11Window::setClipboardText(std::string_view text) {
  if (dead) return errClipboardText;
  return clipboardSetText(text);
}

namespace {

void deliverPaste(x11Window& win, bool ok, std::string text) {
  Event e;
  e.Kind = EventClipboard;
  e.Ok = ok;
  e.Text = std::move(text);
  win.w->deliver(std::move(e));
}

void askForSelection(x11Window& win) {
  xcb_connection_t* c = win.d->c();
  xcb_convert_selection(c, win.pasteRequestor, win.d->atoms.clipboard, win.pasteTarget, win.d->atoms.paste,
                        XCB_CURRENT_TIME);
  win.d->flush();
}

void dropRequestor(x11Window& win) {
  if (win.pasteRequestor != 0) {
    xcb_destroy_window(win.d->c(), win.pasteRequestor);
    win.d->flush();
  }
  win.pasteRequestor = 0;
  win.pasteTarget = 0;
}

}  // namespace

void x11Window::requestClipboardText() {
  xcb_connection_t* c = d ? d->c() : nullptr;
  if (dead || c == nullptr) return deliverPaste(*this, false, {});
  dropRequestor(*this);
  // Without these atoms no answer could ever arrive.
  if (d->atoms.clipboard == 0 || d->atoms.utf8 == 0 || d->atoms.paste == 0) return deliverPaste(*this, false, {});
  xcb_window_t r = xcb_generate_id(c);
  if (r == uint32_t(-1)) return deliverPaste(*this, false, {});
  uint32_t values[2] = {0, 0};
  if (x11Check("CreateWindow", c,
               xcb_create_window_checked(c, 0, r, id, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, 0,
                                         XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL, values))) {
    return deliverPaste(*this, false, {});
  }
  pasteRequestor = r;
  pasteTarget = d->atoms.utf8;
  askForSelection(*this);
}

void x11HandleSelectionNotify(x11Window& win, const xcb_selection_notify_event_t& ev) {
  const x11Atoms& atoms = win.d->atoms;
  if (win.pasteRequestor == 0 || ev.selection != atoms.clipboard || ev.target != win.pasteTarget) return;
  x11Reply<xcb_get_property_reply_t> r;
  if (ev.property == atoms.paste) {
    xcb_connection_t* c = win.d->c();
    r.reset(xcb_get_property_reply(c,
                                   xcb_get_property(c, 1, win.pasteRequestor, atoms.paste,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, maxClipboardBytes / 4),
                                   nullptr));
  }
  // Owners that only have Latin-1 text either refuse UTF8_STRING or answer it with STRING
  // data; both get the STRING request.
  if (win.pasteTarget == atoms.utf8 && (ev.property == XCB_NONE || (r && r->type != atoms.utf8))) {
    win.pasteTarget = atomString;
    askForSelection(win);
    return;
  }
  bool ok = false;
  std::string text;
  if (r && r->type == win.pasteTarget && r->format == 8 && r->bytes_after == 0) {
    std::string_view data(static_cast<const char*>(xcb_get_property_value(r.get())),
                          size_t(xcb_get_property_value_length(r.get())));
    text = r->type == atomString ? utf8FromLatin1(data) : std::string(data);
    ok = true;
  }
  dropRequestor(win);
  deliverPaste(win, ok, std::move(text));
}

void clipboardShutdown() {
  x11Clipboard& c = clipboard();
  std::shared_future<void> done;
  {
    std::lock_guard lock(c.mu);
    if (!c.owner) return;
    done = c.owner->done;
    shutdownLocked(c, c.owner);
  }
  done.wait();
}

namespace {

// Runs when the library is unloaded (or the process exits): an owner thread left running
// would go on executing code that is no longer mapped.
struct x11ClipboardUnload {
  ~x11ClipboardUnload() {
    // Nothing to end when this library never copied; and asking would create the record.
    x11Clipboard* c = created.load();
    if (!c) return;
    clipboardShutdown();
    std::vector<x11OwnerThread> threads;
    {
      std::lock_guard lock(c->mu);
      threads.swap(c->threads);
    }
    for (auto& t : threads) t.thread.join();
  }
} clipboardUnload;

}  // namespace

std::string latin1FromUTF8(std::string_view s, bool* latin1) {
  std::string out;
  out.reserve(s.size());
  bool all = true;
  size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    uint32_t cp = 0xFFFD;
    size_t n = 1;
    if (b < 0x80) {
      cp = b;
    } else {
      size_t need = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? (b < 0xF0 ? 3 : 0) : b >= 0xC2 ? 2 : 0;
      if (need != 0 && i + need <= s.size()) {
        uint32_t v = b & (0xFF >> (need + 1));
        bool ok = true;
        for (size_t k = 1; k < need; k++) {
          auto cb = static_cast<unsigned char>(s[i + k]);
          if ((cb & 0xC0) != 0x80) {
            ok = false;
            break;
          }
          v = (v << 6) | (cb & 0x3F);
        }
        bool minimal = (need == 2 && v >= 0x80) || (need == 3 && v >= 0x800 && (v < 0xD800 || v > 0xDFFF)) ||
                       (need == 4 && v >= 0x10000 && v <= 0x10FFFF);
        if (ok && minimal) {
          cp = v;
          n = need;
        }
      }
    }
    if (cp <= 0xFF) {
      out.push_back(static_cast<char>(cp));
    } else {
      out.push_back('?');
      all = false;
    }
    i += n;
  }
  if (latin1 != nullptr) *latin1 = all;
  return out;
}

std::string utf8FromLatin1(std::string_view s) {
  std::string out;
  out.reserve(s.size() * 2);
  for (char ch : s) {
    auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      out.push_back(ch);
    } else {
      out.push_back(static_cast<char>(0xC0 | (b >> 6)));
      out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
  }
  return out;
}

}  // namespace nuvrel::native
