// Internal: the item list of list boxes and combo boxes. Its owner is told of
// every change so that its selection stays on the item it was on.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/StdCtrls.h"

// Keeps the texts, attached objects and flags of a list in one vector and reports changes of text,
// number or order through a callback given at construction. The owner feeds the reported change
// and index to Follow, which moves its selected index along. Whether AddObject inserts in order is
// asked of the owner on each call, so no sorted state is held here. Bad indexes raise
// EStringListError before anything changes.
class TItemStrings final : public TStrings {
 public:
  enum class TChange { Inserted, Deleted, Cleared, Changed };
  struct TEntry {
    std::string Text;
    TObject* Object = nullptr;
    TItemFlags Flags;
  };
  TItemStrings(std::function<bool()> sorted, std::function<void(TChange, int)> changed)
      : FSorted(std::move(sorted)), FChanged(std::move(changed)) {}

  // Where a selected index goes after a change at index.
  static int Follow(int selected, TChange change, int index) {
    // With item 3 selected, an insertion at 3 gives 4, a deletion at 1 gives 2 and a deletion at 3
    // gives -1. No selection, -1, stays -1.
    switch (change) {
      case TChange::Inserted: return selected >= index ? selected + 1 : selected;
      case TChange::Deleted: return selected == index ? -1 : (selected > index ? selected - 1 : selected);
      case TChange::Cleared: return -1;
      case TChange::Changed: return selected;
    }
    return selected;
  }

  int Count() const override { return static_cast<int>(FEntries.size()); }
  const std::string& Strings(int index) const override { return At(index).Text; }
  void PutString(int index, const std::string& s) override {
    At(index).Text = s;
    FChanged(TChange::Changed, index);
  }
  TObject* Objects(int index) const override { return At(index).Object; }
  // Unlike PutString this does not call FChanged, so the owner is not told.
  void PutObject(int index, TObject* object) override { At(index).Object = object; }
  int AddObject(const std::string& s, TObject* object) override {
    int index = Count();
    if (FSorted())
      for (index = 0; index < Count() && CompareStrings(FEntries[static_cast<size_t>(index)].Text, s) <= 0;) ++index;
    InsertObject(index, s, object);
    return index;
  }
  void Insert(int index, const std::string& s) override { InsertObject(index, s, nullptr); }
  void InsertObject(int index, const std::string& s, TObject* object) override {
    if (index < 0 || index > Count()) throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
    FEntries.insert(FEntries.begin() + index, TEntry{s, object, {}});
    FChanged(TChange::Inserted, index);
  }
  void Delete(int index) override {
    // Called for its range check alone, since erase has none.
    At(index);
    FEntries.erase(FEntries.begin() + index);
    FChanged(TChange::Deleted, index);
  }
  void Clear() override {
    FEntries.clear();
    FChanged(TChange::Cleared, -1);
  }
  int IndexOf(const std::string& s) const override {
    for (int i = 0; i < Count(); ++i)
      if (CompareStrings(FEntries[static_cast<size_t>(i)].Text, s) == 0) return i;
    return -1;
  }
  // Sorting loses the selection.
  void Sort() {
    std::stable_sort(FEntries.begin(), FEntries.end(),
                     [this](const TEntry& a, const TEntry& b) { return CompareStrings(a.Text, b.Text) < 0; });
    // Reported as Cleared although the entries remain, because no single index could describe the
    // new order.
    FChanged(TChange::Cleared, -1);
  }
  TEntry& At(int index) {
    if (index < 0 || index >= Count()) throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
    return FEntries[static_cast<size_t>(index)];
  }
  const TEntry& At(int index) const { return const_cast<TItemStrings*>(this)->At(index); }

 private:
  std::function<bool()> FSorted;
  std::function<void(TChange, int)> FChanged;
  std::vector<TEntry> FEntries;
};
