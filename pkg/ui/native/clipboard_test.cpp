#include "pkg/ui/native/clipboard.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/xvfb/xvfb.h"

namespace nuvrel::native {
namespace {

std::unique_ptr<xvfb::Server> server;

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

  xcb_atom_t atom(const char* name) {
    auto* r = xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, uint16_t(std::strlen(name)), name), nullptr);
    xcb_atom_t a = r ? r->atom : 0;
    std::free(r);
    return a;
  }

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

class ClipboardOwner : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto s = xvfb::Server::Start();
    if (!s) {
      startError = s.error().Text();
      return;
    }
    server = std::move(*s);
    server->Use();
  }
  static void TearDownTestSuite() {
    clipboardShutdown();
    server.reset();
  }
  void SetUp() override { ASSERT_TRUE(server) << startError; }
  static inline std::string startError;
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
  EXPECT_EQ(run("xclip -o -selection clipboard"), big);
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
