/*
 * Defines the malloc family and the pthread mutex and rwlock calls under their public names, so
 * that calls bound to those names are counted per thread and then forwarded to the C library.
 * RealtimeGuard reports the difference between the counters and its snapshot at Start, and so
 * belongs to one thread. Builds with the address or thread sanitizer leave the replacements out.
 */
#include "tests/support/realtime_counter.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

namespace nuvrel::testsupport {

namespace {

// Zero-initialized thread locals need no initializer call: the calls below run before and
// during every other initialization.
constinit thread_local uint64_t heapCalls = 0;
constinit thread_local uint64_t locks = 0;

}  // namespace

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Without the replacements the counters stay at zero, so a guard's zero proves nothing; ask this
// before relying on one.
bool RealtimeCountersAvailable() { return false; }
#else
bool RealtimeCountersAvailable() { return true; }
#endif

uint64_t HeapCallCount() { return heapCalls; }
uint64_t LockCount() { return locks; }

void RealtimeGuard::Start() {
  stopped_ = false;
  heapStart_ = heapCalls;
  lockStart_ = locks;
}

void RealtimeGuard::Stop() {
  if (stopped_) return;
  heapStop_ = heapCalls;
  lockStop_ = locks;
  stopped_ = true;
}

uint64_t RealtimeGuard::HeapCalls() const { return (stopped_ ? heapStop_ : heapCalls) - heapStart_; }
uint64_t RealtimeGuard::Locks() const { return (stopped_ ? lockStop_ : locks) - lockStart_; }

}  // namespace nuvrel::testsupport

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

// The stand-ins must be seen by every module: the tree builds with hidden visibility.
#define NUVREL_STAND_IN extern "C" __attribute__((visibility("default")))

using nuvrel::testsupport::heapCalls;
using nuvrel::testsupport::locks;

// The C library's own entry points behind the public names.
extern "C" {
// Called directly rather than looked up with dlsym, which may itself allocate and so re-enter the
// replacement being resolved.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

NUVREL_STAND_IN void* malloc(size_t n) {
  ++heapCalls;
  return __libc_malloc(n);
}
NUVREL_STAND_IN void* calloc(size_t count, size_t n) {
  ++heapCalls;
  return __libc_calloc(count, n);
}
NUVREL_STAND_IN void* realloc(void* p, size_t n) {
  // Counts each call, even one that resizes the block in place.
  ++heapCalls;
  return __libc_realloc(p, n);
}
NUVREL_STAND_IN void* memalign(size_t align, size_t n) {
  ++heapCalls;
  return __libc_memalign(align, n);
}
NUVREL_STAND_IN void* aligned_alloc(size_t align, size_t n) {
  ++heapCalls;
  return __libc_memalign(align, n);
}
NUVREL_STAND_IN int posix_memalign(void** out, size_t align, size_t n) {
  ++heapCalls;
  // With 8-byte pointers, 24 passes the first test as a multiple of 8, but 24 & 23 is 16, so it
  // gets EINVAL. The call has been counted by then, and the caller's pointer is left alone on
  // failure.
  if (align % sizeof(void*) != 0 || (align & (align - 1)) != 0) return EINVAL;
  void* p = __libc_memalign(align, n);
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}
// Not counted: heapCalls covers requests for memory, so a lone free leaves HeapCalls at 0.
NUVREL_STAND_IN void free(void* p) { __libc_free(p); }

namespace {

// The C library's lock calls behind ours, looked up at first use. No function-local static:
// its guard could itself take a lock.
template <class F>
F next(std::atomic<F>& slot, const char* name) {
  // Threads may race through the first lookup, but they find and store the same address, so
  // relaxed order is enough.
  F f = slot.load(std::memory_order_relaxed);
  if (f == nullptr) {
    // RTLD_NEXT searches past this module; an ordinary lookup could find the replacement itself
    // and recurse without end.
    f = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
    slot.store(f, std::memory_order_relaxed);
  }
  return f;
}

using mutexCall = int (*)(pthread_mutex_t*);
using rwlockCall = int (*)(pthread_rwlock_t*);
// Constant-initialized to null, so a lock taken before dynamic initialization finds a valid empty
// slot.
std::atomic<mutexCall> mutexLock{nullptr}, mutexTrylock{nullptr};
std::atomic<rwlockCall> rdlock{nullptr}, wrlock{nullptr}, tryrdlock{nullptr}, trywrlock{nullptr};

}  // namespace

NUVREL_STAND_IN int pthread_mutex_lock(pthread_mutex_t* m) {
  ++locks;
  return next(mutexLock, "pthread_mutex_lock")(m);
}
NUVREL_STAND_IN int pthread_mutex_trylock(pthread_mutex_t* m) {
  // The attempt counts whatever its result, so a trylock that returns EBUSY still adds one.
  ++locks;
  return next(mutexTrylock, "pthread_mutex_trylock")(m);
}
NUVREL_STAND_IN int pthread_rwlock_rdlock(pthread_rwlock_t* l) {
  ++locks;
  return next(rdlock, "pthread_rwlock_rdlock")(l);
}
NUVREL_STAND_IN int pthread_rwlock_wrlock(pthread_rwlock_t* l) {
  ++locks;
  return next(wrlock, "pthread_rwlock_wrlock")(l);
}
NUVREL_STAND_IN int pthread_rwlock_tryrdlock(pthread_rwlock_t* l) {
  ++locks;
  return next(tryrdlock, "pthread_rwlock_tryrdlock")(l);
}
NUVREL_STAND_IN int pthread_rwlock_trywrlock(pthread_rwlock_t* l) {
  ++locks;
  return next(trywrlock, "pthread_rwlock_trywrlock")(l);
}

#endif
