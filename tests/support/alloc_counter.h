#pragma once
// Counts heap allocations per thread, so a test can prove that a real-time call allocates
// nothing. Linking nuvrel_testsupport replaces the global operator new and delete (every
// form, aligned and nothrow included) with counting versions over malloc and free.
//
//   testsupport::AllocationGuard guard;
//   ctx.AddParameterChange(1, 0.5, 0);
//   EXPECT_EQ(guard.Allocations(), 0u);
#include <cstdint>

namespace nuvrel::testsupport {

// Allocations and deallocations made on the calling thread since it started.
uint64_t AllocationCount();
uint64_t DeallocationCount();
// Bytes requested by those allocations.
uint64_t AllocatedBytes();

// Records the calling thread's allocations between its construction and Stop (or now).
class AllocationGuard {
 public:
  AllocationGuard() { Start(); }
  // Starts counting again from zero.
  void Start();
  // Freezes the counts; later allocations are not recorded.
  void Stop();
  uint64_t Allocations() const;
  uint64_t Deallocations() const;
  uint64_t Bytes() const;

 private:
  uint64_t allocStart_ = 0;
  uint64_t freeStart_ = 0;
  uint64_t bytesStart_ = 0;
  uint64_t allocStop_ = 0;
  uint64_t freeStop_ = 0;
  uint64_t bytesStop_ = 0;
  bool stopped_ = false;
};

}  // namespace nuvrel::testsupport
