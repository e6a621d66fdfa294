// Keyed list of the book: records owned by the list, kept in insertion order,
// with an index by serial number so that a look-up, an append and a removal
// cost the same whatever the list holds. The first record of a serial number
// wins: a later one with the same number is refused.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <unordered_map>

template <typename TRecord>
class TSerialList {
 public:
  int32_t Count() const { return static_cast<int32_t>(FIndex.size()); }

  TRecord* Find(int32_t serial) const {
    const auto found = FIndex.find(serial);
    return found == FIndex.end() ? nullptr : found->second->second.get();
  }

  // Appends; false (and the record released) when the serial is present.
  bool Add(int32_t serial, std::unique_ptr<TRecord> record) {
    if (FIndex.count(serial)) return false;
    FOrder.emplace_back(serial, std::move(record));
    FIndex.emplace(serial, std::prev(FOrder.end()));
    return true;
  }

  void Delete(int32_t serial) {
    const auto found = FIndex.find(serial);
    if (found == FIndex.end()) return;
    FOrder.erase(found->second);
    FIndex.erase(found);
  }

  // Removes up to n entries from the front, the oldest first.
  void DeleteOldest(int32_t n) {
    for (; n > 0 && !FOrder.empty(); --n) {
      FIndex.erase(FOrder.front().first);
      FOrder.pop_front();
    }
  }

  void Clear() {
    FIndex.clear();
    FOrder.clear();
  }

  // Visits the records in insertion order.
  void ForEach(const std::function<void(const TRecord&)>& visit) const {
    for (const auto& entry : FOrder) visit(*entry.second);
  }

 private:
  using TEntries = std::list<std::pair<int32_t, std::unique_ptr<TRecord>>>;
  TEntries FOrder;
  std::unordered_map<int32_t, typename TEntries::iterator> FIndex;
};
