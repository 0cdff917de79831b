#include "ui/native/clipboard.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/xvfb/suite.h"
#include "tests/xvfb/xvfb.h"
#include "ui/native/window.h"
#include "ui/native/x11.h"

namespace nuvrel::native {
namespace {

std::string run(const std::string& cmd) {
  std::string out;
  FILE* p = popen(("timeout 10 " + cmd).c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// Another client of the server, asking for the selection the way any requestor does.
class Requestor {
 public:
  Requestor() {
    conn_ = xcb_connect(nullptr, nullptr);
    const xcb_setup_t* setup = xcb_get_setup(conn_);
    root_ = xcb_setup_roots_iterator(setup).data->root;
    win_ = xcb_generate_id(conn_);
    xcb_create_window(conn_, 0, win_, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, 0, 0, nullptr);
    clipboard_ = atom("CLIPBOARD");
  }
  ~Requestor() { xcb_disconnect(conn_); }

  xcb_atom_t atom(const char* name) { return xvfb::Atom(conn_, name); }

  struct Answer {
    bool ok = false;  // the owner named a property
    xcb_atom_t property = 0, type = 0;
    int format = 0;
    std::string data;
  };

  // property 0 asks the way obsolete clients do, leaving the choice to the owner.
  Answer convert(xcb_atom_t target, xcb_atom_t property) {
    Answer a;
    xcb_convert_selection(conn_, win_, clipboard_, target, property, XCB_CURRENT_TIME);
    xcb_flush(conn_);
    auto* ev = waitFor(XCB_SELECTION_NOTIFY);
    if (ev == nullptr) return a;
    auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(ev);
    a.property = n->property;
    std::free(ev);
    if (a.property == XCB_NONE) return a;
    auto* r = xcb_get_property_reply(
        conn_, xcb_get_property(conn_, 1, win_, a.property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20), nullptr);
    if (r == nullptr) return a;
    a.ok = true;
    a.type = r->type;
    a.format = r->format;
    a.data.assign(static_cast<const char*>(xcb_get_property_value(r)),
                  size_t(xcb_get_property_value_length(r)));
    std::free(r);
    return a;
  }

  void takeSelection() {
    xcb_set_selection_owner(conn_, win_, clipboard_, XCB_CURRENT_TIME);
    std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
  }

 private:
  xcb_generic_event_t* waitFor(uint8_t type) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      while (auto* ev = xcb_poll_for_event(conn_)) {
        if ((ev->response_type & 0x7F) == type) return ev;
        std::free(ev);
      }
      pollfd p{xcb_get_file_descriptor(conn_), POLLIN, 0};
      poll(&p, 1, 100);
    }
    return nullptr;
  }

  xcb_connection_t* conn_;
  xcb_window_t root_, win_;
  xcb_atom_t clipboard_;
};

bool waitUntil(auto cond) {
  for (int i = 0; i < 500; i++) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return cond();
}

class ClipboardOwner : public xvfb::HostSuite {
 protected:
  static void TearDownTestSuite() {
    clipboardShutdown();
    ServerSuite::TearDownTestSuite();
  }
};

TEST_F(ClipboardOwner, ForeignClientReadsEveryTarget) {
  ASSERT_FALSE(clipboardSetText("hello, world"));
  EXPECT_EQ(run("xclip -o -selection clipboard"), "hello, world");
  EXPECT_EQ(run("xclip -o -selection clipboard -t STRING"), "hello, world");
  EXPECT_EQ(run("xclip -o -selection clipboard -t TEXT"), "hello, world");
  EXPECT_EQ(run("xclip -o -selection clipboard -t TARGETS"), "TARGETS\nUTF8_STRING\nSTRING\nTEXT\n");

  // A second copy reuses the owner and only replaces the text.
  uint32_t win = clipboardOwnerWindow();
  ASSERT_FALSE(clipboardSetText("second"));
  EXPECT_EQ(clipboardOwnerWindow(), win);
  EXPECT_EQ(run("xclip -o -selection clipboard"), "second");
}

TEST_F(ClipboardOwner, TargetsAreFourAtomsInOrder) {
  ASSERT_FALSE(clipboardSetText("x"));
  Requestor r;
  auto a = r.convert(r.atom("TARGETS"), r.atom("P"));
  ASSERT_TRUE(a.ok);
  EXPECT_EQ(a.type, xcb_atom_t(4));
  EXPECT_EQ(a.format, 32);
  ASSERT_EQ(a.data.size(), 16u);
  std::vector<xcb_atom_t> got(4);
  std::memcpy(got.data(), a.data.data(), 16);
  EXPECT_EQ(got, (std::vector<xcb_atom_t>{r.atom("TARGETS"), r.atom("UTF8_STRING"), 31, r.atom("TEXT")}));
}

TEST_F(ClipboardOwner, ConvertsToLatin1WherePossible) {
  const std::string text = "na\xC3\xAFve \xE2\x82\xAC";  // "naïve €"
  ASSERT_FALSE(clipboardSetText(text));
  Requestor r;
  xcb_atom_t prop = r.atom("P"), utf8 = r.atom("UTF8_STRING");

  auto s = r.convert(31, prop);
  ASSERT_TRUE(s.ok);
  EXPECT_EQ(s.type, xcb_atom_t(31));
  EXPECT_EQ(s.format, 8);
  EXPECT_EQ(s.data, "na\xEFve ?");

  auto t = r.convert(r.atom("TEXT"), prop);
  ASSERT_TRUE(t.ok);
  EXPECT_EQ(t.type, utf8);
  EXPECT_EQ(t.data, text);

  ASSERT_FALSE(clipboardSetText("na\xC3\xAFve"));
  t = r.convert(r.atom("TEXT"), prop);
  ASSERT_TRUE(t.ok);
  EXPECT_EQ(t.type, xcb_atom_t(31));
  EXPECT_EQ(t.data, "na\xEFve");
  EXPECT_EQ(run("xclip -o -selection clipboard -t STRING"), "na\xEFve");
}

TEST_F(ClipboardOwner, AnswersOnTargetPropertyAndRefusesOthers) {
  ASSERT_FALSE(clipboardSetText("abc"));
  Requestor r;
  xcb_atom_t utf8 = r.atom("UTF8_STRING");
  auto a = r.convert(utf8, XCB_NONE);
  ASSERT_TRUE(a.ok);
  EXPECT_EQ(a.property, utf8);
  EXPECT_EQ(a.data, "abc");

  auto refused = r.convert(r.atom("image/png"), r.atom("P"));
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.property, xcb_atom_t(XCB_NONE));
}

TEST_F(ClipboardOwner, TextSizeLimits) {
  EXPECT_EQ(clipboardSetText(""), errClipboardText);
  EXPECT_EQ(clipboardSetText(std::string(maxClipboardBytes + 1, 'y')), errClipboardText);
  EXPECT_EQ(errClipboardText.Text(), "native: clipboard text empty or too long");

  std::string big(maxClipboardBytes, 'z');
  big.back() = '!';
  ASSERT_FALSE(clipboardSetText(big));
  EXPECT_TRUE(run("xclip -o -selection clipboard") == big);
}

TEST_F(ClipboardOwner, AnotherOwnerEndsOursAndNextCopyStartsANewOne) {
  ASSERT_FALSE(clipboardSetText("mine"));
  uint32_t first = clipboardOwnerWindow();
  ASSERT_NE(first, 0u);
  {
    Requestor other;
    other.takeSelection();
    EXPECT_TRUE(waitUntil([] { return clipboardOwnerWindow() == 0; }));
  }
  auto again = clipboardSetText("mine again");
  ASSERT_FALSE(again) << again.Text();
  EXPECT_NE(clipboardOwnerWindow(), 0u);
  EXPECT_EQ(run("xclip -o -selection clipboard"), "mine again");
}

TEST_F(ClipboardOwner, ShutdownEndsTheThreadAndCopyingRecovers) {
  ASSERT_FALSE(clipboardSetText("before"));
  clipboardShutdown();  // returns only once the owner's thread has ended
  EXPECT_EQ(clipboardOwnerWindow(), 0u);
  clipboardShutdown();
  ASSERT_FALSE(clipboardSetText("after"));
  EXPECT_EQ(run("xclip -o -selection clipboard"), "after");
}

// Offers text through xclip and waits until it owns CLIPBOARD.
bool offerWithXclip(xvfb::Host& host, const std::string& text, const char* target) {
  xcb_window_t before = xvfb::SelectionOwner(host.Conn(), "CLIPBOARD");
  std::string cmd = std::string("xclip -i -selection clipboard -t ") + target;
  FILE* p = popen(cmd.c_str(), "w");
  if (p == nullptr) return false;
  std::fwrite(text.data(), 1, text.size(), p);
  pclose(p);
  return waitUntil([&] {
    xcb_window_t now = xvfb::SelectionOwner(host.Conn(), "CLIPBOARD");
    return now != XCB_NONE && now != before && now != clipboardOwnerWindow();
  });
}

class Paste : public ClipboardOwner {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ClipboardOwner::SetUp());
    ASSERT_NO_FATAL_FAILURE(connectHost(200, 100));
    window = open();
    ASSERT_TRUE(window);
  }
  void TearDown() override {
    window.reset();
    host.reset();
  }

  std::unique_ptr<Window> open() {
    Options opts;
    opts.Size = {50, 40};
    opts.Input = InputKeyboard;
    opts.Handler = [this](Window&, Event ev) {
      if (ev.Kind == EventClipboard) pasted.push_back(ev);
      return true;
    };
    auto w = Open("X11EmbedWindowID", parent, std::move(opts));
    EXPECT_TRUE(w.has_value()) << w.error().Text();
    return w ? std::move(*w) : nullptr;
  }

  // Pumps until the answer to a paste arrives.
  std::optional<Event> paste() {
    pasted.clear();
    window->RequestClipboardText();
    waitUntil([&] {
      window->Pump(256);
      return !pasted.empty();
    });
    if (pasted.size() != 1) return std::nullopt;
    return pasted[0];
  }

  std::unique_ptr<Window> window;
  std::vector<Event> pasted;
};

TEST_F(Paste, TakesUTF8FromAForeignOwner) {
  const std::string text = "gr\xC3\xBC\xC3\x9F \xE2\x82\xAC";  // "grüß €"
  ASSERT_TRUE(offerWithXclip(*host, text, "UTF8_STRING"));
  auto ev = paste();
  ASSERT_TRUE(ev);
  EXPECT_TRUE(ev->Ok);
  EXPECT_EQ(ev->Text, text);
  EXPECT_EQ(static_cast<x11Window*>(window->backend())->pasteRequestor, 0u);
}

TEST_F(Paste, FallsBackToLatin1String) {
  ASSERT_TRUE(offerWithXclip(*host, "caf\xE9", "STRING"));
  auto ev = paste();
  ASSERT_TRUE(ev);
  EXPECT_TRUE(ev->Ok);
  EXPECT_EQ(ev->Text, "caf\xC3\xA9");
}

TEST_F(Paste, SizeLimit) {
  std::string most(maxClipboardBytes, 'm');
  ASSERT_TRUE(offerWithXclip(*host, most, "UTF8_STRING"));
  auto ev = paste();
  ASSERT_TRUE(ev);
  EXPECT_TRUE(ev->Ok);
  EXPECT_EQ(ev->Text.size(), maxClipboardBytes);

  ASSERT_TRUE(offerWithXclip(*host, std::string(70000, 'x'), "UTF8_STRING"));
  ev = paste();
  ASSERT_TRUE(ev);
  EXPECT_FALSE(ev->Ok);
  EXPECT_TRUE(ev->Text.empty());
}

TEST_F(Paste, OwnTextWhileTheOwnerThreadAnswers) {
  ASSERT_FALSE(window->SetClipboardText("z\xC3\xBCrich"));
  auto ev = paste();
  ASSERT_TRUE(ev);
  EXPECT_TRUE(ev->Ok);
  EXPECT_EQ(ev->Text, "z\xC3\xBCrich");
}

TEST_F(Paste, NothingOfferedIsNotOk) {
  clipboardShutdown();
  auto ev = paste();
  ASSERT_TRUE(ev);
  EXPECT_FALSE(ev->Ok);
}

TEST_F(Paste, NewRequestReplacesThePendingOne) {
  ASSERT_FALSE(window->SetClipboardText("once"));
  window->RequestClipboardText();
  auto ev = paste();
  ASSERT_TRUE(ev);
  EXPECT_TRUE(ev->Ok);
  // The first request's answer went to a requestor that no longer exists.
  for (int i = 0; i < 5; i++) window->Pump(256);
  EXPECT_EQ(pasted.size(), 1u);
}

TEST_F(Paste, CopiedTextOutlivesTheWindow) {
  ASSERT_FALSE(window->SetClipboardText("kept"));
  window->Close();
  EXPECT_EQ(window->SetClipboardText("late"), ErrClosed);
  window.reset();
  EXPECT_EQ(run("xclip -o -selection clipboard"), "kept");
}

TEST_F(Paste, DeadWindowAnswersAtOnce) {
  host->DestroyWindow(parent);
  waitUntil([&] { return window->Pump(256) == 0 && !window->Alive(); });
  pasted.clear();
  window->RequestClipboardText();
  ASSERT_EQ(pasted.size(), 1u);
  EXPECT_FALSE(pasted[0].Ok);
  EXPECT_EQ(window->SetClipboardText("x"), errClipboardText);
}

// The X server may go away under an open window at any moment.
TEST(ServerGone, EveryOperationReturnsAndTheOwnerEnds) {
  auto s = xvfb::Server::Start();
  ASSERT_TRUE(s.has_value()) << s.error().Text();
  std::unique_ptr<xvfb::Server> dying = std::move(*s);
  dying->Use();
  auto h = xvfb::Host::Connect(dying->Display());
  ASSERT_TRUE(h.has_value());
  xcb_window_t parent = (*h)->CreateWindow(100, 100);
  std::vector<Event> got;
  auto w = Open("X11EmbedWindowID", parent, Options{.Size = {10, 10}, .Input = InputKeyboard, .Handler = [&](Window&, Event ev) {
                  got.push_back(ev);
                  return false;
                }});
  ASSERT_TRUE(w.has_value()) << w.error().Text();
  Window& win = **w;
  ASSERT_FALSE(win.SetClipboardText("doomed"));
  ASSERT_NE(clipboardOwnerWindow(), 0u);

  dying->Stop();
  // The display number may soon belong to another server; no connection must reach one.
  unsetenv("DISPLAY");
  EXPECT_TRUE(waitUntil([] { return clipboardOwnerWindow() == 0; }));
  win.Pump(256);
  EXPECT_EQ(win.Pump(256), 0);
  EXPECT_FALSE(win.Alive());
  EXPECT_FALSE(win.Capture());
  win.ReleaseCapture();
  win.Focus();
  EXPECT_TRUE(win.SetClipboardText("again"));
  got.clear();
  win.RequestClipboardText();
  win.Pump(256);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Kind, EventClipboard);
  EXPECT_FALSE(got[0].Ok);
  win.Close();
  h->reset();
}

TEST(ClipboardText, Latin1Conversions) {
  bool all = false;
  EXPECT_EQ(latin1FromUTF8("abc", &all), "abc");
  EXPECT_TRUE(all);
  EXPECT_EQ(latin1FromUTF8("\xC3\xAF\xC3\xBF", &all), "\xEF\xFF");
  EXPECT_TRUE(all);
  EXPECT_EQ(latin1FromUTF8("\xE2\x82\xAC" "a\xF0\x9F\x98\x80", &all), "?a?");
  EXPECT_FALSE(all);
  // Bytes that do not decode count one replacement each.
  EXPECT_EQ(latin1FromUTF8("\xC3(\xFF\xC0\xAF", &all), "?(???");
  EXPECT_FALSE(all);
  EXPECT_EQ(utf8FromLatin1("a\xEF\xFF"), "a\xC3\xAF\xC3\xBF");
  EXPECT_EQ(utf8FromLatin1(""), "");
}

}  // namespace
}  // namespace nuvrel::native
