#include "tests/support/realtime_counter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

namespace nuvrel::testsupport {
namespace {

template <class T>
T* keep(T* p) {
  asm volatile("" : : "g"(p) : "memory");
  return p;
}

TEST(RealtimeGuardTest, CountsHeapCallsAndLocksOfTheCallingThread) {
  if (!RealtimeCountersAvailable()) GTEST_SKIP() << "the sanitizer runtime stands in for these calls";
  std::mutex m;
  std::shared_mutex rw;
  RealtimeGuard guard;
  std::free(keep(std::malloc(16)));
  std::free(keep(std::calloc(2, 8)));
  void* p = nullptr;
  ASSERT_EQ(posix_memalign(&p, 64, 32), 0);
  std::free(keep(p));
  delete keep(new int(3));  // operator new ends in malloc
  { std::lock_guard l(m); }
  { std::shared_lock l(rw); }
  { std::unique_lock l(rw); }
  EXPECT_EQ(guard.HeapCalls(), 4u);
  EXPECT_EQ(guard.Locks(), 3u);

  // Another thread's calls are its own.
  std::thread other([&] {
    std::lock_guard l(m);
    std::free(keep(std::malloc(8)));
  });
  other.join();
  guard.Stop();
  EXPECT_EQ(guard.Locks(), 3u);
}

TEST(RealtimeGuardTest, SeesNothingInLockFreeAllocationFreeCode) {
  std::vector<int> v;
  v.reserve(8);
  RealtimeGuard guard;
  for (int i = 0; i < 8; ++i) v.push_back(i);
  EXPECT_EQ(guard.HeapCalls(), 0u);
  EXPECT_EQ(guard.Locks(), 0u);
}

}  // namespace
}  // namespace nuvrel::testsupport
