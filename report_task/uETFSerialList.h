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
#include <vector>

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
    if (FSpareEntries.empty()) {
      FOrder.emplace_back(serial, std::move(record));
    } else {
      FSpareEntries.front() = {serial, std::move(record)};
      FOrder.splice(FOrder.end(), FSpareEntries, FSpareEntries.begin());
    }
    const auto entry = std::prev(FOrder.end());
    if (FSpareKeys.empty()) {
      FIndex.emplace(serial, entry);
    } else {
      typename TIndex::node_type key = std::move(FSpareKeys.back());
      FSpareKeys.pop_back();
      key.key() = serial;
      key.mapped() = entry;
      FIndex.insert(std::move(key));
    }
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
    DropReleased();
  }

  // Empties the list but keeps its records, entries and index nodes for
  // those added next, so that refilling it allocates nothing.
  void Release() {
    DropReleased();
    FReleased.reserve(FOrder.size());
    for (auto& entry : FOrder) FReleased.push_back(std::move(entry.second));
    FSpareEntries.splice(FSpareEntries.end(), FOrder);
    FSpareKeys.reserve(FIndex.size());
    while (!FIndex.empty()) FSpareKeys.push_back(FIndex.extract(FIndex.begin()));
  }

  // A record to fill and add: the oldest released one not reused yet, or a
  // new one. A released record keeps the fields it had.
  std::unique_ptr<TRecord> Reuse() {
    if (FNextReleased == FReleased.size()) return std::make_unique<TRecord>();
    return std::move(FReleased[FNextReleased++]);
  }

  // Frees what Release kept and was not used again.
  void DropReleased() {
    FReleased.clear();
    FNextReleased = 0;
    FSpareEntries.clear();
    FSpareKeys.clear();
  }

  // Visits the records in insertion order.
  void ForEach(const std::function<void(const TRecord&)>& visit) const {
    for (const auto& entry : FOrder) visit(*entry.second);
  }

 private:
  using TEntries = std::list<std::pair<int32_t, std::unique_ptr<TRecord>>>;
  using TIndex = std::unordered_map<int32_t, typename TEntries::iterator>;
  TEntries FOrder;
  TIndex FIndex;
  // What Release kept: the records, and the entries and index nodes.
  std::vector<std::unique_ptr<TRecord>> FReleased;
  size_t FNextReleased = 0;
  TEntries FSpareEntries;
  std::vector<typename TIndex::node_type> FSpareKeys;
};
