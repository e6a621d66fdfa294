// A re-entrant lock that knows which thread holds it, so that an operation
// whose precondition is the lock can assert it ("REQUIRES: the lock is held
// by the calling thread").
//
// Threads: any thread may lock and unlock (a thread that holds it may take it
// again); HeldByCurrentThread answers exactly for the calling thread, whatever
// the others do.
#pragma once

#include <atomic>
#include <cassert>
#include <mutex>
#include <thread>

class TOwnedLock {
 public:
  void lock() {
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
  std::recursive_mutex FMutex;
  std::atomic<std::thread::id> FOwner;
  int FDepth = 0;  // the holder's nesting; touched by the holder only
};
