/*
 * Checks the counting operator new and delete through AllocationGuard: the forms of new, reuse of
 * reserved memory, Stop and restart, and separation between threads. Pointers pass through keep so
 * that the counted allocations really happen.
 */
#include "tests/support/alloc_counter.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace nuvrel::testsupport {
namespace {

// Aligned beyond what plain new usually guarantees, so new Wide picks the align_val_t forms.
struct alignas(64) Wide {
  char bytes[64];
};

// The optimizer may drop a new-expression whose result is unused; this makes it used.
template <class T>
T* keep(T* p) {
  // The empty asm takes the pointer as input and claims to touch memory, so the compiler must
  // assume the block is used.
  asm volatile("" : : "g"(p) : "memory");
  return p;
}

TEST(AllocationGuardTest, CountsEveryFormOfNew) {
  AllocationGuard guard;
  delete keep(new int(1));
  delete[] keep(new int[4]);
  delete keep(new (std::nothrow) int(2));
  delete[] keep(new (std::nothrow) int[3]);
  auto* w = keep(new Wide);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(w) % 64, 0u);
  delete w;
  delete[] keep(new Wide[2]);
  ::operator delete(keep(::operator new(8, std::align_val_t(128), std::nothrow)), std::align_val_t(128));
  EXPECT_EQ(guard.Allocations(), 7u);
  EXPECT_EQ(guard.Deallocations(), 7u);
  // In order: int 4, four ints 16, int 4, three ints 12, one Wide 64, two Wides 128, and the raw
  // 8.
  EXPECT_EQ(guard.Bytes(), 4 + 16 + 4 + 12 + 64 + 128 + 8u);
}

TEST(AllocationGuardTest, SeesNothingWithoutAllocation) {
  std::vector<int> v;
  v.reserve(16);
  AllocationGuard guard;
  for (int i = 0; i < 16; ++i) v.push_back(i);
  EXPECT_EQ(guard.Allocations(), 0u);
  // The 17th element no longer fits the reserved 16, so the vector takes one new block.
  v.push_back(16);
  EXPECT_EQ(guard.Allocations(), 1u);
}

TEST(AllocationGuardTest, StopFreezesAndStartRestarts) {
  AllocationGuard guard;
  auto a = std::make_unique<int>(1);
  keep(a.get());
  guard.Stop();
  auto b = std::make_unique<int>(2);
  keep(b.get());
  EXPECT_EQ(guard.Allocations(), 1u);
  guard.Start();
  EXPECT_EQ(guard.Allocations(), 0u);
  auto c = std::make_unique<int>(3);
  keep(c.get());
  EXPECT_EQ(guard.Allocations(), 1u);
}

TEST(AllocationGuardTest, IgnoresOtherThreads) {
  AllocationGuard guard;
  const uint64_t before = AllocationCount();
  uint64_t other = 0;
  std::thread t([&] {
    AllocationGuard inner;
    for (int i = 0; i < 10; ++i) delete keep(new int(i));
    other = inner.Allocations();
  });
  // Starting the thread allocates its state here, on this thread; take that out.
  const uint64_t spawn = AllocationCount() - before;
  // The join must come before other is read, as the thread writes it.
  t.join();
  EXPECT_EQ(other, 10u);
  EXPECT_EQ(guard.Allocations(), spawn);
}

}  // namespace
}  // namespace nuvrel::testsupport
