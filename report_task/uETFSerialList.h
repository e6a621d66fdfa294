// Keyed list of the book: records owned by the list, kept in insertion order,
// with an index by serial number so that a look-up, an append and a removal
// cost the same whatever the list holds. The first record of a serial number
// wins: a later one with the same number is refused.
//
// "Released" records are kept for reuse, never freed, until DropReleased.
// Threads: none of its own; its owner serialises every call (the book holds
// its lock).
#pragma once

#include <cassert>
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

  // The record of that number, or null. The list keeps it: the pointer holds
  // until the record leaves the list (Delete, DeleteOldest, Clear, Release);
  // adding others does not move it.
  TRecord* Find(int32_t serial) const {
    const auto found = FIndex.find(serial);
    if (found == FIndex.end()) return nullptr;
    assert(found->second->first == serial);
    return found->second->second.get();
  }

  // Appends, the list owning record (never null) from here; false, and the
  // record freed, when the serial is present.
  bool Add(int32_t serial, std::unique_ptr<TRecord> record) {
    assert(record);
    if (FIndex.count(serial)) return false;
    if (FSpareEntries.empty()) {
      FOrder.emplace_back(serial, std::move(record));
    } else {
      assert(!FSpareEntries.front().second);  // a kept entry lent its record to Reuse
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
    assert(FIndex.size() == FOrder.size());
    return true;
  }

  // Frees the record of that number; none: nothing happens.
  void Delete(int32_t serial) {
    const auto found = FIndex.find(serial);
    if (found == FIndex.end()) return;
    assert(found->second->first == serial);
    FOrder.erase(found->second);
    FIndex.erase(found);
    assert(FIndex.size() == FOrder.size());
  }

  // Frees up to n records from the front, the oldest first.
  void DeleteOldest(int32_t n) {
    for (; n > 0 && !FOrder.empty(); --n) {
      [[maybe_unused]] const size_t indexed = FIndex.erase(FOrder.front().first);
      assert(indexed == 1);
      FOrder.pop_front();
    }
  }

  // Frees every record, those Release kept included.
  void Clear() {
    FIndex.clear();
    FOrder.clear();
    DropReleased();
  }

  // Empties the list but keeps its records, entries and index nodes for
  // those added next, so that refilling it allocates nothing. What an
  // earlier Release kept and Reuse did not hand out is freed first.
  void Release() {
    assert(IndexMatchesOrder());
    DropReleased();
    FReleased.reserve(FOrder.size());
    for (auto& entry : FOrder) FReleased.push_back(std::move(entry.second));
    FSpareEntries.splice(FSpareEntries.end(), FOrder);
    FSpareKeys.reserve(FIndex.size());
    while (!FIndex.empty()) FSpareKeys.push_back(FIndex.extract(FIndex.begin()));
  }

  // A record to fill and add, the caller's from here: the oldest released
  // one not handed out yet, or a new zero-filled one. A released record
  // still holds the fields of its last use, so the caller assigns every
  // field before adding it.
  std::unique_ptr<TRecord> Reuse() {
    if (FNextReleased == FReleased.size()) return std::make_unique<TRecord>();
    assert(FReleased[FNextReleased]);  // each released record is handed out once
    return std::move(FReleased[FNextReleased++]);
  }

  // Frees what Release kept and Reuse did not hand out.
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

  // Every entry indexed under its own number, and nothing else indexed: a
  // walk of the whole list, for the points that walk it anyway.
  bool IndexMatchesOrder() const {
    if (FIndex.size() != FOrder.size()) return false;
    for (auto entry = FOrder.begin(); entry != FOrder.end(); ++entry) {
      const auto found = FIndex.find(entry->first);
      if (found == FIndex.end() || found->second != entry || !entry->second) return false;
    }
    return true;
  }

  TEntries FOrder;
  TIndex FIndex;
  // What Release kept: the records, and the entries and index nodes.
  std::vector<std::unique_ptr<TRecord>> FReleased;
  size_t FNextReleased = 0;
  TEntries FSpareEntries;
  std::vector<typename TIndex::node_type> FSpareKeys;
};
