// Component framework core: the object root, components with ownership, and
// string lists of texts with objects.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"

class TObject {
 public:
  TObject() = default;
  virtual ~TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
};

class TPersistent : public TObject {};

enum class TComponentStateFlag : uint8_t { csLoading = 1, csDesigning = 2, csDestroying = 4 };

enum class TOperation { opInsert, opRemove };

// A component is freed by its owner: the owner's destructor frees what it
// owns, the last inserted first. Freeing an owned component yourself removes
// it from its owner first.
class TComponent : public TPersistent {
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;

  TComponent* Owner() const { return FOwner; }
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int index) const { return FComponents.at(static_cast<size_t>(index)); }
  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);
  TComponent* FindComponent(const std::string& name) const;

  const std::string& Name() const { return FName; }
  virtual void SetName(const std::string& name);
  intptr_t Tag = 0;

  bool HasState(TComponentStateFlag flag) const { return (FState & static_cast<uint8_t>(flag)) != 0; }
  void SetState(TComponentStateFlag flag, bool on);
  // Runs Loaded on this component and its owned ones after streaming-like setup.
  void EndLoading();
  // Links the two components both ways: whichever goes first tells the other
  // (Notification, opRemove) and the link goes with it. For pointers between
  // components that do not own each other.
  void FreeNotification(TComponent* component);
  void RemoveFreeNotification(TComponent* component);

 protected:
  virtual void Loaded();
  // Told when a component owned by this one is inserted or goes.
  virtual void Notification(TComponent* component, TOperation operation);
  // Runs first in the destructor chain of classes that must know they are going.
  void Destroying();
  // Frees the owned components, the last inserted first. Classes whose owned
  // components use them while going (controls on a form) call this first in
  // their own destructor.
  void DestroyComponents();

 private:
  TComponent* FOwner = nullptr;
  std::vector<TComponent*> FComponents;
  std::vector<TComponent*> FFreeNotifies;
  std::string FName;
  uint8_t FState = 0;
};

// Raised for an index out of range ("List index out of bounds (N)") and for a
// refused duplicate ("String list does not allow duplicates").
class EStringListError : public Exception {
 public:
  using Exception::Exception;
};

enum class TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList;
// Compare function of CustomSort: <0, 0, >0 for the entries at index1, index2.
using TStringListSortCompare = std::function<int(TStringList* list, int index1, int index2)>;

// A list of text entries, each with an object. The objects are the caller's
// unless OwnsObjects is set, in which case the list frees them when they leave
// (deleted, replaced, cleared, list freed). An object whose entry a sorted list
// refuses as a duplicate stays the caller's.
class TStrings : public TPersistent {
 public:
  virtual int Count() const = 0;
  virtual const std::string& Strings(int index) const = 0;
  virtual void PutString(int index, const std::string& s) = 0;
  virtual TObject* Objects(int index) const = 0;
  virtual void PutObject(int index, TObject* object) = 0;
  virtual int Add(const std::string& s) { return AddObject(s, nullptr); }
  virtual int AddObject(const std::string& s, TObject* object) = 0;
  virtual void Insert(int index, const std::string& s) = 0;
  virtual void InsertObject(int index, const std::string& s, TObject* object) = 0;
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;
  virtual int IndexOf(const std::string& s) const = 0;
  int IndexOfObject(const TObject* object) const;
  void AddStrings(const TStrings& other);
  void Assign(const TStrings& other);

  // name=value entries.
  std::string Names(int index) const;
  std::string ValueFromIndex(int index) const;
  std::string Values(const std::string& name) const;
  void SetValue(const std::string& name, const std::string& value);  // "" deletes
  int IndexOfName(const std::string& name) const;

  // Entries joined by CR LF, each followed by one; setting splits at CR LF, LF or CR.
  std::string Text() const;
  void SetText(const std::string& text);
  // Comma-separated; entries with blanks, commas or quotes are double-quoted.
  std::string CommaText() const;
  void SetCommaText(const std::string& text);
  std::string DelimitedText(char delimiter) const;

  bool CaseSensitive = false;

 protected:
  int CompareStrings(const std::string& a, const std::string& b) const;
};

class TStringList : public TStrings {
 public:
  TStringList() = default;
  explicit TStringList(bool ownsObjects) : OwnsObjects(ownsObjects) {}
  ~TStringList() override;

  int Count() const override { return static_cast<int>(FItems.size()); }
  const std::string& Strings(int index) const override;
  void PutString(int index, const std::string& s) override;
  TObject* Objects(int index) const override;
  void PutObject(int index, TObject* object) override;
  using TStrings::Add;
  int AddObject(const std::string& s, TObject* object) override;
  void Insert(int index, const std::string& s) override { InsertObject(index, s, nullptr); }
  void InsertObject(int index, const std::string& s, TObject* object) override;
  void Delete(int index) override;
  void Clear() override;
  void Exchange(int index1, int index2);
  // Unsorted: the first entry equal to s (case per CaseSensitive); sorted: Find.
  int IndexOf(const std::string& s) const override;
  // Binary search of a sorted list: true with the index, or false with the
  // index where s would go.
  bool Find(const std::string& s, int& index) const;
  // A sorted list keeps its order: PutString and Insert raise EStringListError
  // ("Operation not allowed on sorted string list"); CustomSort does nothing.
  bool Sorted() const { return FSorted; }
  void SetSorted(bool sorted);
  void Sort();
  void CustomSort(const TStringListSortCompare& compare);
  TDuplicates Duplicates = TDuplicates::dupIgnore;
  bool OwnsObjects = false;

 private:
  struct Item {
    std::string Text;
    TObject* Object = nullptr;
  };
  void CheckIndex(int index) const;
  void CheckUnsorted() const;
  void ReleaseObject(TObject* object);
  std::vector<Item> FItems;
  bool FSorted = false;
};

