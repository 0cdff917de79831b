#include "vst3/wrapper/stream.h"

#include <gtest/gtest.h>

#include "vst3/wrapper/errors.h"
#include "vst3/wrapper/fakestream_test.h"

namespace nuvrel::vst3 {
namespace {

using testing::fakeStream;

std::vector<uint8_t> pattern(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 7 + 3);
  return v;
}

TEST(StreamErrorTest, TextAndCause) {
  const errors::Error one = StreamError{"read", 1}.Err();
  EXPECT_EQ(one.Text(), "vst3: stream read failed with tresult 0x00000001");
  EXPECT_TRUE(errors::Is(one, ErrStreamFailure));
  EXPECT_EQ((StreamError{"tell", -1}.Text()), "vst3: stream tell failed with tresult 0xFFFFFFFF");
}

TEST(ErrorKindTest, EachCodeHasItsText) {
  struct tc {
    int32_t code;
    const char* text;
  };
  for (const tc& c : {tc{-1, "not implemented"}, tc{-2, "invalid argument"}, tc{-3, "nil stream"},
                      tc{-4, "short read"}, tc{-5, "invalid length"}, tc{-6, "stream failure"},
                      tc{-7, "short write"}, tc{0, "unknown error"}, tc{-8, "unknown error"},
                      tc{1, "unknown error"}}) {
    EXPECT_EQ(ErrorKind(c.code).Text(), c.text) << c.code;
  }
  EXPECT_EQ(ErrorKind(-3), ErrNilStream);
  EXPECT_EQ(ErrorKind(-7), ErrShortWrite);
}

TEST(StreamWrapperTest, AbsentStream) {
  StreamWrapper w(nullptr);
  uint8_t b[4];
  EXPECT_EQ(w.Read(b).error(), ErrNilStream);
  EXPECT_EQ(w.Write(b), ErrNilStream);
  EXPECT_EQ(w.Seek(0, SeekSet).error(), ErrNilStream);
  EXPECT_EQ(w.Tell().error(), ErrNilStream);
  EXPECT_EQ(w.ReadAll().error(), ErrNilStream);
}

TEST(StreamWrapperTest, ReadReportsHostFailuresAndBadCounts) {
  fakeStream f;
  f.data = pattern(10);
  StreamWrapper w(f.stream());
  uint8_t b[4];

  EXPECT_EQ(*w.Read(std::span<uint8_t>()), 0u);
  EXPECT_EQ(f.reads, 0);

  f.readResult = abi::kResultFalse;
  auto failed = w.Read(b);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().Text(), "vst3: stream read failed with tresult 0x00000001");
  EXPECT_TRUE(errors::Is(failed.error(), ErrStreamFailure));
  f.readResult = abi::kResultOk;

  EXPECT_EQ(*w.Read(b), 4u);
  f.pos = 0;
  for (int32_t bad : {-1, 5}) {
    f.reportedRead = bad;
    EXPECT_EQ(w.Read(b).error(), ErrInvalidLength) << bad;
  }
}

TEST(StreamWrapperTest, WriteFailuresAndShortWrites) {
  fakeStream f;
  StreamWrapper w(f.stream());
  const auto data = pattern(8);

  size_t n = 99;
  EXPECT_FALSE(w.Write(data, &n));
  EXPECT_EQ(n, 8u);
  EXPECT_EQ(f.data, data);

  f.maxWrite = 3;
  EXPECT_EQ(w.Write(data, &n), ErrShortWrite);
  EXPECT_EQ(n, 3u);

  f.writeResult = abi::kInternalError;
  const errors::Error err = w.Write(data);
  EXPECT_EQ(err.Text(), "vst3: stream write failed with tresult 0x00000004");
  EXPECT_TRUE(errors::Is(err, ErrStreamFailure));
}

TEST(StreamWrapperTest, SeekAndTellFailures) {
  fakeStream f;
  StreamWrapper w(f.stream());
  f.seekResult = abi::kNotImplemented;
  EXPECT_EQ(w.Seek(0, SeekEnd).error().Text(), "vst3: stream seek failed with tresult 0x00000003");
  f.tellResult = abi::kNoInterface;
  EXPECT_EQ(w.Tell().error().Text(), "vst3: stream tell failed with tresult 0xFFFFFFFF");
}

TEST(ReadAllTest, SeekableStreamReadsTheRestFromThePosition) {
  fakeStream f;
  f.data = pattern(10000);
  f.pos = 100;
  f.maxRead = 3000;  // several reads until full
  StreamWrapper w(f.stream());
  auto got = w.ReadAll();
  ASSERT_TRUE(got) << got.error().Text();
  EXPECT_EQ(*got, std::vector<uint8_t>(f.data.begin() + 100, f.data.end()));
}

TEST(ReadAllTest, SeekableStreamEndingEarlyGivesWhatWasRead) {
  fakeStream f;
  f.data = pattern(50);
  f.fakeEnd = 80;  // claims more than it holds
  StreamWrapper w(f.stream());
  auto got = w.ReadAll();
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, f.data);
}

TEST(ReadAllTest, StreamAtItsEndIsEmpty) {
  fakeStream f;
  f.data = pattern(20);
  f.pos = 20;
  StreamWrapper w(f.stream());
  auto got = w.ReadAll();
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->empty());
  EXPECT_EQ(f.pos, 20);
  EXPECT_EQ(f.reads, 0);
}

TEST(ReadAllTest, OversizedStreamFailsWithoutReading) {
  fakeStream f;
  f.fakeEnd = MaxStreamSize + 1;
  StreamWrapper w(f.stream());
  EXPECT_EQ(w.ReadAll().error(), ErrInvalidLength);
  EXPECT_EQ(f.reads, 0);
}

// Positions a hostile host reports: the distance between them is taken exactly, never wrapped.
TEST(ReadAllTest, ExtremePositionsDoNotWrapTheLength) {
  struct tc {
    const char* name;
    int64_t start, end;
    bool tooLong;
  };
  for (const tc& c : {tc{"start far below zero", INT64_MIN, 10, true},
                      tc{"end far below the start", INT64_MAX, -10, false},
                      tc{"both extreme", INT64_MIN, INT64_MAX, true}}) {
    fakeStream f;
    f.data = pattern(10);
    f.pos = c.start;
    f.endOverride = c.end;
    StreamWrapper w(f.stream());
    auto got = w.ReadAll();
    if (c.tooLong) {
      EXPECT_EQ(got ? errors::Error() : got.error(), ErrInvalidLength) << c.name;
    } else {
      EXPECT_TRUE(got && got->empty()) << c.name;
      EXPECT_EQ(f.pos, c.start) << c.name;
    }
    EXPECT_EQ(f.reads, 0) << c.name;
  }
}

TEST(ReadAllTest, UnseekableStreamIsReadInChunksUntilAShortRead) {
  struct tc {
    const char* name;
    abi::tresult tell, seek;
  };
  for (const tc& c : {tc{"tell fails", abi::kResultFalse, abi::kResultOk},
                      tc{"seek fails", abi::kResultOk, abi::kResultFalse}}) {
    fakeStream f;
    f.data = pattern(3 * readChunkSize + 17);
    f.tellResult = c.tell;
    f.seekResult = c.seek;
    StreamWrapper w(f.stream());
    auto got = w.ReadAll();
    ASSERT_TRUE(got) << c.name;
    EXPECT_EQ(*got, f.data) << c.name;
    EXPECT_EQ(f.reads, 4) << c.name;
    for (int32_t n : f.readSizes) EXPECT_EQ(n, int32_t(readChunkSize)) << c.name;
  }
}

TEST(ReadAllTest, ChunkedReadErrorIsReturned) {
  fakeStream f;
  f.data = pattern(10);
  f.tellResult = abi::kResultFalse;
  f.readResult = abi::kResultFalse;
  StreamWrapper w(f.stream());
  auto got = w.ReadAll();
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().Text(), "vst3: stream read failed with tresult 0x00000001");
}

}  // namespace
}  // namespace nuvrel::vst3
