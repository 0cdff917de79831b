#include "framework/state/io.h"

#include <gtest/gtest.h>

#include <deque>

namespace nuvrel::state {
namespace {

const errors::Error errBroken = errors::New("broken");

// Hands out the scripted chunks one Read at a time, then fails or ends.
class ScriptedReader : public Reader {
 public:
  ScriptedReader(std::deque<std::vector<uint8_t>> chunks, bool failAtEnd) : chunks_(std::move(chunks)), fail_(failAtEnd) {}
  errors::Result<size_t> Read(std::span<uint8_t> buf) override {
    if (chunks_.empty()) {
      if (fail_) return errors::Fail(errBroken);
      return size_t(0);
    }
    auto& c = chunks_.front();
    const size_t n = std::min(buf.size(), c.size());
    std::copy_n(c.begin(), n, buf.begin());
    c.erase(c.begin(), c.begin() + long(n));
    if (c.empty()) chunks_.pop_front();
    return n;
  }

 private:
  std::deque<std::vector<uint8_t>> chunks_;
  bool fail_;
};

TEST(ReadFullTest, CollectsShortReads) {
  ScriptedReader r({{1}, {2, 3}, {4, 5, 6}}, false);
  std::array<uint8_t, 5> buf{};
  EXPECT_FALSE(ReadFull(r, buf));
  EXPECT_EQ(buf, (std::array<uint8_t, 5>{1, 2, 3, 4, 5}));
}

TEST(ReadFullTest, EndAndErrors) {
  std::array<uint8_t, 4> buf{};
  ScriptedReader empty({}, false);
  EXPECT_EQ(ReadFull(empty, buf), ErrUnexpectedEOF);
  ScriptedReader shortStream({{1, 2}}, false);
  EXPECT_EQ(ReadFull(shortStream, buf), ErrUnexpectedEOF);
  ScriptedReader failing({{1}}, true);
  EXPECT_EQ(ReadFull(failing, buf), errBroken);
  EXPECT_EQ(ErrUnexpectedEOF.Text(), "unexpected EOF");
  ScriptedReader none({}, true);
  EXPECT_FALSE(ReadFull(none, std::span<uint8_t>()));
}

TEST(ReadUpToTest, StopsAtTheEndOrWhenFull) {
  std::array<uint8_t, 4> buf{};
  ScriptedReader shortStream({{1}, {2}}, false);
  EXPECT_EQ(*ReadUpTo(shortStream, buf), 2u);
  EXPECT_EQ(buf, (std::array<uint8_t, 4>{1, 2, 0, 0}));
  ScriptedReader longStream({{1, 2, 3}, {4, 5, 6}}, false);
  EXPECT_EQ(*ReadUpTo(longStream, buf), 4u);
  EXPECT_EQ(buf, (std::array<uint8_t, 4>{1, 2, 3, 4}));
  ScriptedReader failing({{1}}, true);
  EXPECT_EQ(ReadUpTo(failing, buf).error(), errBroken);
}

TEST(MemoryStreamTest, WriteThenRead) {
  MemoryWriter w;
  const uint8_t a[] = {1, 2, 3};
  const uint8_t b[] = {4};
  EXPECT_FALSE(w.Write(a));
  EXPECT_FALSE(w.Write(b));
  EXPECT_FALSE(w.Write({}));
  ASSERT_EQ(w.Bytes(), (std::vector<uint8_t>{1, 2, 3, 4}));

  MemoryReader r(w.Bytes());
  std::array<uint8_t, 3> buf{};
  EXPECT_EQ(*r.Read(buf), 3u);
  EXPECT_EQ(r.Remaining(), 1u);
  EXPECT_EQ(*r.Read(buf), 1u);
  EXPECT_EQ(buf[0], 4);
  EXPECT_EQ(*r.Read(buf), 0u);
  EXPECT_EQ(w.Take(), (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST(LimitedReaderTest, StopsAtTheLimit) {
  const std::vector<uint8_t> data{1, 2, 3, 4, 5, 6};
  MemoryReader base(data);
  LimitedReader lr(base, 4);
  std::array<uint8_t, 3> buf{};
  EXPECT_EQ(*lr.Read(buf), 3u);
  EXPECT_EQ(lr.Left(), 1u);
  EXPECT_EQ(*lr.Read(buf), 1u);
  EXPECT_EQ(buf[0], 4);
  EXPECT_EQ(*lr.Read(buf), 0u);
  EXPECT_EQ(base.Remaining(), 2u);

  MemoryReader shortBase(std::span<const uint8_t>(data).first(2));
  LimitedReader past(shortBase, 10);
  EXPECT_EQ(*past.Read(buf), 2u);
  EXPECT_EQ(*past.Read(buf), 0u);
  EXPECT_EQ(past.Left(), 8u);

  ScriptedReader failing({}, true);
  LimitedReader lf(failing, 3);
  EXPECT_EQ(lf.Read(buf).error(), errBroken);
}

}  // namespace
}  // namespace nuvrel::state
