#pragma once
// Counts what a real-time call must never do, whichever module does it: take a lock or ask the
// C heap for memory. Linking nuvrel_testsupport stands in for the C library's malloc family and
// its mutex and reader/writer lock calls, so the count also sees modules that carry their own
// C++ runtime (their operator new and std::mutex still end in these calls).
//
//   testsupport::RealtimeGuard guard;
//   instance.Process(block);
//   EXPECT_EQ(guard.HeapCalls(), 0u);
//   EXPECT_EQ(guard.Locks(), 0u);
#include <cstdint>

namespace nuvrel::testsupport {

// False in sanitizer builds, whose runtimes stand in for these calls themselves.
bool RealtimeCountersAvailable();

// The calling thread's malloc-family calls and lock acquisitions since it started.
uint64_t HeapCallCount();
uint64_t LockCount();

// Records the calling thread's heap calls and locks between its construction and Stop (or now).
class RealtimeGuard {
 public:
  RealtimeGuard() { Start(); }
  void Start();
  void Stop();
  uint64_t HeapCalls() const;
  uint64_t Locks() const;

 private:
  uint64_t heapStart_ = 0, lockStart_ = 0;
  uint64_t heapStop_ = 0, lockStop_ = 0;
  bool stopped_ = false;
};

}  // namespace nuvrel::testsupport
