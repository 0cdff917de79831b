#include "framework/errors/errors.h"

#include <gtest/gtest.h>

namespace nuvrel::errors {
namespace {

const Error errA = New("a failed");
const Error errB = New("b failed");

TEST(Errors, WrapJoinAndIs) {
  Error wrapped = Wrap("outer", Wrap("inner", errA));
  EXPECT_EQ(wrapped.Text(), "outer: inner: a failed");
  EXPECT_TRUE(Is(wrapped, errA));
  EXPECT_FALSE(Is(wrapped, errB));
  EXPECT_FALSE(Is(wrapped, New("a failed"))) << "sentinels compare by identity, not text";

  Error joined = Join({Wrap("x", errA), Error{}, errB});
  EXPECT_EQ(joined.Text(), "x: a failed\nb failed");
  EXPECT_TRUE(Is(joined, errA));
  EXPECT_TRUE(Is(joined, errB));
  EXPECT_TRUE(Is(Wrap("builder errors", joined), errB));
}

TEST(Errors, AbsentErrors) {
  EXPECT_FALSE(Wrap("ctx", Error{}));
  EXPECT_FALSE(Join({Error{}, Error{}}));
  EXPECT_EQ(Join({errA}), errA);
  EXPECT_FALSE(Is(Error{}, errA));
  Error front = WithCause(errA.Text() + ": 7", errA);
  EXPECT_EQ(front.Text(), "a failed: 7");
  EXPECT_TRUE(Is(front, errA));
}

}  // namespace
}  // namespace nuvrel::errors
