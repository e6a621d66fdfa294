// Locks that know which thread holds them, so that an operation whose
// precondition is the lock can assert it ("REQUIRES: the lock is held by the
// calling thread"). TOwnedLock is re-entrant, as a critical section is;
// TOwnedMutex is not, and a debug build asserts that its holder does not
// take it again.
//
// Threads: any thread may lock and unlock; HeldByCurrentThread answers
// exactly for the calling thread, whatever the others do.
#pragma once

#include <atomic>
#include <cassert>
#include <mutex>
#include <thread>
#include <type_traits>

template <class TMutex>
class TOwnedLockOf {
  static constexpr bool kReentrant = std::is_same_v<TMutex, std::recursive_mutex>;

 public:
  void lock() {
    if constexpr (!kReentrant) assert(!HeldByCurrentThread());
    FMutex.lock();
    FOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    ++FDepth;
  }
  // REQUIRES: the lock is held by the calling thread.
  void unlock() {
    assert(HeldByCurrentThread());
    if (--FDepth == 0) FOwner.store(std::thread::id(), std::memory_order_relaxed);
    FMutex.unlock();
  }
  // Only the holder writes its own id, and clears it before it lets go, so a
  // thread reads its own id here exactly while it holds the lock.
  bool HeldByCurrentThread() const {
    return FOwner.load(std::memory_order_relaxed) == std::this_thread::get_id();
  }

 private:
  TMutex FMutex;
  std::atomic<std::thread::id> FOwner;
  int FDepth = 0;  // the holder's nesting; touched by the holder only
};

using TOwnedLock = TOwnedLockOf<std::recursive_mutex>;
using TOwnedMutex = TOwnedLockOf<std::mutex>;
