// Two containers the log writers and the pooled database objects rest on:
// TMyQueue, a locked first-in first-out queue any thread may push to and pop
// from, and TStrOrderList, a map from text keys to objects kept sorted by key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "platform/win/Windows.h"

// Owns the queued items; every Push and Pop holds the queue's lock for that
// single operation only.
template <class T>
class TMyQueue {
 public:
  TMyQueue() = default;
  TMyQueue(const TMyQueue&) = delete;
  TMyQueue& operator=(const TMyQueue&) = delete;

  // Appends the item; gives the number of items queued afterwards, so a
  // consumer can be woken only when the queue stops being empty.
  size_t Push(std::unique_ptr<T> Item) {
    std::lock_guard<TCriticalSection> guard(FLock);
    FItems.push_back(std::move(Item));
    return FItems.size();
  }
  // The oldest item, or null when the queue is empty.
  std::unique_ptr<T> Pop() {
    std::lock_guard<TCriticalSection> guard(FLock);
    if (FItems.empty()) return nullptr;
    std::unique_ptr<T> item = std::move(FItems.front());
    FItems.pop_front();
    return item;
  }
  // Moves every queued item, oldest first, to the end of Into in one locked step.
  void PopAll(std::deque<std::unique_ptr<T>>& Into) {
    std::lock_guard<TCriticalSection> guard(FLock);
    if (Into.empty()) {
      Into.swap(FItems);
      return;
    }
    for (auto& item : FItems) Into.push_back(std::move(item));
    FItems.clear();
  }
  bool Empty() {
    std::lock_guard<TCriticalSection> guard(FLock);
    return FItems.empty();
  }

 private:
  TCriticalSection FLock;
  std::deque<std::unique_ptr<T>> FItems;
};

// One entry of a TStrOrderList, linked to its neighbours in key order.
struct TStrOrderListNode {
  TStrOrderListNode* Prev = nullptr;
  TStrOrderListNode* Next = nullptr;
  std::string Key;
  void* Obj = nullptr;  // not owned by the map
};

// Unique keys in ascending byte order (unsigned, case-sensitive; a prefix
// sorts first), found by binary search. Takes no lock: each owner keeps its
// map on one thread at a time. The map never frees the objects: owners free
// them before Clear.
class TStrOrderList {
 public:
  TStrOrderList() = default;
  TStrOrderList(const TStrOrderList&) = delete;
  TStrOrderList& operator=(const TStrOrderList&) = delete;

  int Count() const;
  // The node at Index in key order (0-based); Exception when out of range.
  TStrOrderListNode* Items(int Index) const;
  // True with the key's node; otherwise false with the predecessor (the node
  // of the greatest key below Key), null when there is none.
  bool Find(const std::string& Key, TStrOrderListNode*& Node) const;
  // Adds Key in order; false and no change when Key is present.
  bool Insert(const std::string& Key, void* Obj);
  // Releases every node, last first; the objects are left alone.
  void Clear();

 private:
  struct TSearchResult {
    bool Found;
    TStrOrderListNode* Node;
    int64_t Position;
  };
  TSearchResult Search(const std::string& Key, int64_t Low, int64_t High) const;

  std::vector<std::unique_ptr<TStrOrderListNode>> Nodes;
};

// Objects owned by text key: a TStrOrderList finds them, this owns them.
// Takes no lock, like the map.
template <class T>
class TOwnedByKey {
 public:
  TOwnedByKey() = default;
  TOwnedByKey(const TOwnedByKey&) = delete;
  TOwnedByKey& operator=(const TOwnedByKey&) = delete;
  ~TOwnedByKey() { Clear(); }

  // The object of Key, or null.
  T* Find(const std::string& Key) const {
    TStrOrderListNode* node = nullptr;
    return FIndex.Find(Key, node) ? static_cast<T*>(node->Obj) : nullptr;
  }
  // Takes Object under Key and gives it back. A Key already held is
  // refused: Exception, nothing changed, Object freed. Nothing is replaced:
  // the log writers add a file only after Find missed it, and an object
  // replaced under them would take its unwritten lines along.
  T* Add(const std::string& Key, std::unique_ptr<T> Object) {
    T* result = Object.get();
    FOwned.reserve(FOwned.size() + 1);  // the insert below is the last step that can fail
    if (!FIndex.Insert(Key, result)) throw Exception("Duplicate key \"" + Key + "\"");
    FOwned.push_back(std::move(Object));
    return result;
  }
  // In the order added.
  const std::vector<std::unique_ptr<T>>& All() const { return FOwned; }
  // Frees every object, the first added first.
  void Clear() {
    FIndex.Clear();
    FOwned.clear();
  }

 private:
  TStrOrderList FIndex;
  std::vector<std::unique_ptr<T>> FOwned;
};
