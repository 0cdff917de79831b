/*
 * Puts counting versions of the global operator new and delete over malloc, posix_memalign and
 * free. Each new form goes through allocate or allocateAligned and each delete form through
 * release, which raise the calling thread's counters. AllocationGuard keeps no tally of its own:
 * it subtracts a snapshot of those counters, so guards on one thread can overlap without
 * disturbing each other. A guard must be started, stopped and read on the same thread, or it would
 * subtract one thread's counts from another's.
 */
#include "tests/support/alloc_counter.h"

#include <cstdlib>
#include <new>

namespace nuvrel::testsupport {

namespace {

// Plain zero-initialized thread locals: touching them needs no initializer call, which matters
// because operator new runs before and during every other initialization.
constinit thread_local uint64_t allocations = 0;
constinit thread_local uint64_t deallocations = 0;
constinit thread_local uint64_t allocatedBytes = 0;

// Counts before malloc is tried, so a failed request counts too. Size 0 asks for 1 byte, because
// malloc(0) may return null and the throwing forms would take that for failure; the byte count
// still grows by 0.
void* allocate(std::size_t size) {
  ++allocations;
  allocatedBytes += size;
  return std::malloc(size == 0 ? 1 : size);
}

void* allocateAligned(std::size_t size, std::align_val_t align) {
  ++allocations;
  allocatedBytes += size;
  std::size_t a = static_cast<std::size_t>(align);
  // posix_memalign refuses alignments below a pointer's size: with 8-byte pointers, 4 becomes 8.
  if (a < sizeof(void*)) a = sizeof(void*);
  void* p = nullptr;
  if (posix_memalign(&p, a, size == 0 ? 1 : size) != 0) return nullptr;
  return p;
}

void release(void* p) {
  // Deleting null is legal and frees nothing, so it is not counted.
  if (p == nullptr) return;
  ++deallocations;
  std::free(p);
}

}  // namespace

uint64_t AllocationCount() { return allocations; }
uint64_t DeallocationCount() { return deallocations; }
uint64_t AllocatedBytes() { return allocatedBytes; }

void AllocationGuard::Start() {
  stopped_ = false;
  allocStart_ = allocations;
  freeStart_ = deallocations;
  bytesStart_ = allocatedBytes;
}

void AllocationGuard::Stop() {
  // A second Stop keeps the counts of the first.
  if (stopped_) return;
  allocStop_ = allocations;
  freeStop_ = deallocations;
  bytesStop_ = allocatedBytes;
  stopped_ = true;
}

// Started at 10, stopped at 13 and read when the thread is at 20, this gives 3; without the Stop
// it gives 10.
uint64_t AllocationGuard::Allocations() const { return (stopped_ ? allocStop_ : allocations) - allocStart_; }
uint64_t AllocationGuard::Deallocations() const { return (stopped_ ? freeStop_ : deallocations) - freeStart_; }
uint64_t AllocationGuard::Bytes() const { return (stopped_ ? bytesStop_ : allocatedBytes) - bytesStart_; }

}  // namespace nuvrel::testsupport

using nuvrel::testsupport::allocate;
using nuvrel::testsupport::allocateAligned;
using nuvrel::testsupport::release;

void* operator new(std::size_t size) {
  // The throwing forms may not return null, so it becomes bad_alloc here; the nothrow forms pass
  // it on.
  if (void* p = allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t align) {
  if (void* p = allocateAligned(size, align)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) {
  if (void* p = allocateAligned(size, align)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return allocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return allocateAligned(size, align);
}

// Size and alignment can be ignored below, since free takes back blocks of malloc and
// posix_memalign alike.
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
