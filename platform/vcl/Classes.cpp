/*
 * Implements the component ownership tree and the string lists, with text handling that respects
 * double-byte characters. An owner deletes the components it holds, and components linked by
 * FreeNotification hear through Notification when a partner goes away. TStrings builds name=value
 * access, line text and comma text on top of a small set of item operations, which TStringList
 * supplies over a vector of text and object pairs. Its sorted mode rests on one rule: the items
 * stay in CompareStrings order, because Find searches by halving.
 */
#include "platform/vcl/Classes.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace {

bool IsLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

// Byte order with ASCII letters folded; the trail byte of a double-byte
// character is compared as it is, so it never folds into a letter.
int CompareFolded(const std::string& a, const std::string& b) {
  size_t i = 0;
  bool trail = false;
  while (i < a.size() && i < b.size()) {
    unsigned char ca = static_cast<unsigned char>(a[i]);
    unsigned char cb = static_cast<unsigned char>(b[i]);
    if (!trail) {
      ca = static_cast<unsigned char>(std::toupper(ca));
      cb = static_cast<unsigned char>(std::toupper(cb));
    }
    if (ca != cb) return ca < cb ? -1 : 1;
    // Following a alone is enough, since this point is reached just when both bytes matched. After
    // a lead byte the next byte is a trail byte, which in turn cannot start a new character.
    trail = !trail && IsLeadByte(static_cast<unsigned char>(a[i]));
    ++i;
  }
  // One text is a prefix of the other here, and the shorter sorts first: "AB" comes before "abc".
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

int CompareBytes(const std::string& a, const std::string& b) {
  // std::string compares its bytes as unsigned, so double-byte characters sort after ASCII.
  int r = a.compare(b);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

bool IsValidIdent(const std::string& name) {
  if (name.empty()) return false;
  if (!(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

size_t NextChar(const std::string& s, size_t i) {
  // A lead byte at the very end has no partner and counts as one byte, so for i inside the text
  // the result is at most s.size().
  if (i < s.size() && IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) return i + 2;
  return i + 1;
}

bool IsBlank(char c) { return c != '\0' && static_cast<unsigned char>(c) <= ' '; }

std::string QuoteEntry(const std::string& s, char quote) {
  std::string out(1, quote);
  // Going byte by byte is enough for a double quote: it is 0x22, and GBK trail bytes start at
  // 0x40.
  for (char c : s) {
    out += c;
    if (c == quote) out += quote;
  }
  out += quote;
  return out;
}

bool NeedsQuotes(const std::string& s, char delimiter) {
  // Steps by character because a delimiter such as "|" (0x7C) can also be the trail byte of a
  // double-byte character, where it separates nothing.
  for (size_t i = 0; i < s.size(); i = NextChar(s, i)) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c <= ' ' || c == '"' || c == static_cast<unsigned char>(delimiter)) return true;
  }
  return false;
}

// Reads a "..." entry at pos (on the opening quote); a doubled quote is one
// quote. An unterminated entry runs to the end.
std::string ExtractQuoted(const std::string& s, size_t& pos) {
  std::string out;
  ++pos;
  while (pos < s.size()) {
    if (s[pos] == '"') {
      // For "a""b" the loop takes a, reads the pair as one quote, takes b and stops behind the
      // last quote, which gives a"b.
      if (pos + 1 < s.size() && s[pos + 1] == '"') {
        out += '"';
        pos += 2;
        continue;
      }
      ++pos;
      break;
    }
    size_t next = NextChar(s, pos);
    out.append(s, pos, next - pos);
    pos = next;
  }
  return out;
}

}  // namespace

// --- TComponent -----------------------------------------------------------

TComponent::TComponent(TComponent* owner) {
  // The owner's Notification runs inside this constructor, before the derived parts of the new
  // object exist, so it may use the pointer as a plain TComponent and no more.
  if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  // The whole subtree is marked before the first child is deleted, so destructors can tell that
  // the tree is going down.
  Destroying();
  DestroyComponents();
  // An owner that deletes this component through DestroyComponents has cleared FOwner already;
  // this covers a component deleted on its own.
  if (FOwner) FOwner->RemoveComponent(this);
  // Detach first: a notified component may free others.
  std::vector<TComponent*> notifies;
  notifies.swap(FFreeNotifies);
  // Links are held on both sides, so this pointer leaves the partners' lists before they are told.
  // The derived parts are gone by now: a receiver should compare the pointer and drop it, not call
  // into the object.
  for (TComponent* c : notifies) c->FFreeNotifies.erase(std::remove(c->FFreeNotifies.begin(), c->FFreeNotifies.end(), this), c->FFreeNotifies.end());
  for (TComponent* c : notifies) c->Notification(this, TOperation::opRemove);
}

void TComponent::FreeNotification(TComponent* component) {
  if (!component || component == this) return;
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), component) == FFreeNotifies.end())
    FFreeNotifies.push_back(component);
  // The link is entered on both sides, so whichever component dies first tells the other. The two
  // searches keep repeated calls from adding duplicates.
  if (std::find(component->FFreeNotifies.begin(), component->FFreeNotifies.end(), this) ==
      component->FFreeNotifies.end())
    component->FFreeNotifies.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* component) {
  if (!component) return;
  FFreeNotifies.erase(std::remove(FFreeNotifies.begin(), FFreeNotifies.end(), component), FFreeNotifies.end());
  component->FFreeNotifies.erase(std::remove(component->FFreeNotifies.begin(), component->FFreeNotifies.end(), this),
                                 component->FFreeNotifies.end());
}

void TComponent::DestroyComponents() {
  while (!FComponents.empty()) {
    // Deletes from the back, the reverse of insertion. The child is unlinked first so that its
    // destructor does not call RemoveComponent, and the list is read anew in each round because a
    // destructor may remove siblings.
    TComponent* last = FComponents.back();
    FComponents.pop_back();
    last->FOwner = nullptr;
    delete last;
  }
}

void TComponent::InsertComponent(TComponent* component) {
  if (!component || component->FOwner == this) return;
  // Checked before the old owner lets go, so a name clash raises with the ownership unchanged.
  if (!component->FName.empty() && FindComponent(component->FName))
    throw Exception("A component named " + component->FName + " already exists");
  if (component->FOwner) component->FOwner->RemoveComponent(component);
  FComponents.push_back(component);
  component->FOwner = this;
  Notification(component, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
  auto it = std::find(FComponents.begin(), FComponents.end(), component);
  if (it == FComponents.end()) return;
  FComponents.erase(it);
  component->FOwner = nullptr;
  // Gives up ownership without deleting; the component then belongs to the caller. An owner that
  // is being destroyed itself is not notified.
  if (!HasState(TComponentStateFlag::csDestroying)) Notification(component, TOperation::opRemove);
}

TComponent* TComponent::FindComponent(const std::string& name) const {
  // Unnamed components have an empty name, so an empty search must not match them. The search
  // covers direct children and ignores ASCII case.
  if (name.empty()) return nullptr;
  for (TComponent* c : FComponents)
    if (CompareFolded(c->FName, name) == 0) return c;
  return nullptr;
}

void TComponent::SetName(const std::string& name) {
  if (name == FName) return;
  if (!name.empty() && !IsValidIdent(name))
    throw Exception("'" + name + "' is not a valid component name");
  if (FOwner && !name.empty()) {
    TComponent* other = FOwner->FindComponent(name);
    // The component may find itself, which allows a change of case such as Edit1 to EDIT1.
    if (other && other != this) throw Exception("A component named " + name + " already exists");
  }
  FName = name;
}

void TComponent::SetState(TComponentStateFlag flag, bool on) {
  if (on)
    FState |= static_cast<uint8_t>(flag);
  else
    FState &= static_cast<uint8_t>(~static_cast<uint8_t>(flag));
}

void TComponent::EndLoading() {
  // The flag goes off before Loaded runs, so code there sees a finished component. The owner is
  // completed before its children.
  SetState(TComponentStateFlag::csLoading, false);
  Loaded();
  // Loaded may add components; index by position so the walk stays valid.
  for (size_t i = 0; i < FComponents.size(); ++i) FComponents[i]->EndLoading();
}

void TComponent::Loaded() {}

void TComponent::Notification(TComponent*, TOperation) {}

void TComponent::Destroying() {
  // Ends the repeated walk when a child's own destructor calls this again.
  if (HasState(TComponentStateFlag::csDestroying)) return;
  SetState(TComponentStateFlag::csDestroying, true);
  for (TComponent* c : FComponents) c->Destroying();
}

// --- TStrings ---------------------------------------------------------------

int TStrings::CompareStrings(const std::string& a, const std::string& b) const {
  return CaseSensitive ? CompareBytes(a, b) : CompareFolded(a, b);
}

int TStrings::IndexOfObject(const TObject* object) const {
  for (int i = 0; i < Count(); ++i)
    if (Objects(i) == object) return i;
  return -1;
}

void TStrings::AddStrings(const TStrings& other) {
  if (&other == this) {
    // The count is fixed up front, as the list grows while it is read. The text is copied because
    // the reference from Strings may die when the storage is reallocated.
    const int n = Count();
    for (int i = 0; i < n; ++i) AddObject(std::string(Strings(i)), Objects(i));
    return;
  }
  for (int i = 0; i < other.Count(); ++i) AddObject(other.Strings(i), other.Objects(i));
}

void TStrings::Assign(const TStrings& other) {
  // Without this test Clear would empty the source before it is copied.
  if (&other == this) return;
  Clear();
  AddStrings(other);
}

std::string TStrings::Names(int index) const {
  const std::string& s = Strings(index);
  // The first "=" splits the entry: "a=b=c" has the name "a" and the value "b=c". A byte search is
  // enough, as "=" (0x3D) lies below the GBK trail bytes.
  size_t eq = s.find('=');
  return eq == std::string::npos ? std::string() : s.substr(0, eq);
}

std::string TStrings::ValueFromIndex(int index) const {
  const std::string& s = Strings(index);
  size_t eq = s.find('=');
  return eq == std::string::npos ? std::string() : s.substr(eq + 1);
}

int TStrings::IndexOfName(const std::string& name) const {
  for (int i = 0; i < Count(); ++i) {
    const std::string& s = Strings(i);
    size_t eq = s.find('=');
    // Entries without "=" have no name and are passed over, so an empty name matches "=x" but not
    // a plain line.
    if (eq != std::string::npos && CompareStrings(s.substr(0, eq), name) == 0) return i;
  }
  return -1;
}

std::string TStrings::Values(const std::string& name) const {
  int i = IndexOfName(name);
  // A missing name and an empty value both read as ""; IndexOfName tells them apart.
  return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStrings::SetValue(const std::string& name, const std::string& value) {
  int i = IndexOfName(name);
  // Setting an empty value removes the entry, so "name=" is not written by this method.
  if (value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  if (i < 0)
    Add(name + "=" + value);
  else
    PutString(i, name + "=" + value);
}

std::string TStrings::Text() const {
  std::string out;
  for (int i = 0; i < Count(); ++i) {
    out += Strings(i);
    out += "\r\n";
  }
  return out;
}

void TStrings::SetText(const std::string& text) {
  Clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      Add(text.substr(start));
      break;
    }
    Add(text.substr(start, end - start));
    start = end + 1;
    // CR LF counts as one break, a lone CR or LF as one too. "a\r\n\r\nb" gives "a", "" and "b",
    // and a break at the very end adds no empty line, so the output of Text reads back with the
    // same count.
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
}

std::string TStrings::DelimitedText(char delimiter) const {
  // A single empty entry would come out as "", the same as an empty list, so it is written as a
  // pair of quotes.
  if (Count() == 1 && Strings(0).empty()) return "\"\"";
  std::string out;
  for (int i = 0; i < Count(); ++i) {
    if (i > 0) out += delimiter;
    const std::string& s = Strings(i);
    // With a comma, the entries a b and c become "a b",c. Empty entries among others need no
    // quotes, since the separators show them.
    out += NeedsQuotes(s, delimiter) ? QuoteEntry(s, '"') : s;
  }
  return out;
}

std::string TStrings::CommaText() const { return DelimitedText(','); }

void TStrings::SetCommaText(const std::string& text) {
  Clear();
  size_t p = 0;
  const size_t n = text.size();
  while (p < n && IsBlank(text[p])) ++p;
  while (p < n) {
    std::string entry;
    if (text[p] == '"') {
      entry = ExtractQuoted(text, p);
    } else {
      // An empty entry between two commas leaves p in place: the text taken is "" and the comma is
      // consumed below. In "a,,b" this gives "a", "" and "b".
      size_t start = p;
      while (p < n && static_cast<unsigned char>(text[p]) > ' ' && text[p] != ',') p = NextChar(text, p);
      entry = text.substr(start, std::min(p, n) - start);
    }
    Add(entry);
    while (p < n && IsBlank(text[p])) ++p;
    if (p < n && text[p] == ',') {
      // A comma as the last byte has an empty entry behind it that the loop would not reach: "a,"
      // gives "a" and "".
      if (p + 1 == n) Add("");
      ++p;
      while (p < n && IsBlank(text[p])) ++p;
    }
  }
}

// --- TStringList ------------------------------------------------------------

TStringList::~TStringList() { Clear(); }

void TStringList::CheckIndex(int index) const {
  if (index < 0 || index >= Count())
    throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
}

void TStringList::CheckUnsorted() const {
  if (FSorted) throw EStringListError("Operation not allowed on sorted string list");
}

void TStringList::ReleaseObject(TObject* object) {
  if (OwnsObjects) delete object;
}

const std::string& TStringList::Strings(int index) const {
  CheckIndex(index);
  return FItems[static_cast<size_t>(index)].Text;
}

void TStringList::PutString(int index, const std::string& s) {
  // New text could break the order that Find relies on. PutObject has no such check, as objects
  // play no part in the order.
  CheckUnsorted();
  CheckIndex(index);
  FItems[static_cast<size_t>(index)].Text = s;
}

TObject* TStringList::Objects(int index) const {
  CheckIndex(index);
  return FItems[static_cast<size_t>(index)].Object;
}

void TStringList::PutObject(int index, TObject* object) {
  CheckIndex(index);
  TObject*& slot = FItems[static_cast<size_t>(index)].Object;
  // Putting the same object again must not release it, or an owning list would keep a deleted
  // pointer.
  if (slot == object) return;
  TObject* old = std::exchange(slot, object);
  ReleaseObject(old);
}

int TStringList::AddObject(const std::string& s, TObject* object) {
  int index = Count();
  // Find sets the insert position even when it finds nothing: adding "b" to "a", "c" gives index
  // 1. Duplicates has effect in a sorted list alone; otherwise the item goes to the end.
  if (FSorted && Find(s, index)) {
    switch (Duplicates) {
      case TDuplicates::dupIgnore:
        // The existing item stays as it is, and the object passed in is not stored.
        return index;
      case TDuplicates::dupError:
        throw EStringListError("String list does not allow duplicates");
      case TDuplicates::dupAccept:
        break;
    }
  }
  FItems.insert(FItems.begin() + index, Item{s, object});
  return index;
}

void TStringList::InsertObject(int index, const std::string& s, TObject* object) {
  CheckUnsorted();
  // Unlike CheckIndex this admits index == Count(), which appends.
  if (index < 0 || index > Count())
    throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
  FItems.insert(FItems.begin() + index, Item{s, object});
}

void TStringList::Delete(int index) {
  CheckIndex(index);
  TObject* object = FItems[static_cast<size_t>(index)].Object;
  FItems.erase(FItems.begin() + index);
  // Released after the erase, so a destructor that looks at the list no longer finds the item.
  ReleaseObject(object);
}

void TStringList::Clear() {
  // Detach first: an object's destructor may look at the list.
  std::vector<Item> items;
  items.swap(FItems);
  for (Item& item : items) ReleaseObject(item.Object);
}

void TStringList::Exchange(int index1, int index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  std::swap(FItems[static_cast<size_t>(index1)], FItems[static_cast<size_t>(index2)]);
}

int TStringList::IndexOf(const std::string& s) const {
  if (FSorted) {
    int index = 0;
    return Find(s, index) ? index : -1;
  }
  for (int i = 0; i < Count(); ++i)
    if (CompareStrings(FItems[static_cast<size_t>(i)].Text, s) == 0) return i;
  return -1;
}

bool TStringList::Find(const std::string& s, int& index) const {
  int lo = 0;
  int hi = Count();
  // Narrows to the first item not less than s. In "a", "c", "c" a search for "c" goes from 0..3 to
  // 0..1 to 1..1 and ends at index 1, the first of the equal items. The list must have been sorted
  // under the same CaseSensitive setting.
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    if (CompareStrings(FItems[static_cast<size_t>(mid)].Text, s) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  index = lo;
  return lo < Count() && CompareStrings(FItems[static_cast<size_t>(lo)].Text, s) == 0;
}

void TStringList::SetSorted(bool sorted) {
  if (sorted == FSorted) return;
  // The flag is set after the sort because CustomSort returns at once on a sorted list. Switching
  // the mode off keeps the present order.
  if (sorted) Sort();
  FSorted = sorted;
}

void TStringList::Sort() {
  CustomSort([](TStringList* list, int a, int b) {
    return list->CompareStrings(list->FItems[static_cast<size_t>(a)].Text,
                                list->FItems[static_cast<size_t>(b)].Text);
  });
}

// A stable merge sort of positions: the list stays untouched while compare
// reads it by index, and a compare function that is not a strict ordering
// cannot make the sort run out of bounds.
void TStringList::CustomSort(const TStringListSortCompare& compare) {
  if (FSorted || Count() < 2) return;
  const size_t n = FItems.size();
  std::vector<int> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = static_cast<int>(i);
  std::vector<int> buffer(n);
  for (size_t width = 1; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      // The ends are clamped to n, so a last run without a partner is just copied. With 5 items
      // the passes use widths 1, 2 and 4, and the last one merges items 0..3 with item 4.
      size_t mid = std::min(lo + width, n);
      size_t hi = std::min(lo + 2 * width, n);
      // The right item goes first only when it is strictly less, which keeps equal items in their
      // old order.
      size_t a = lo, b = mid, out = lo;
      while (a < mid && b < hi)
        buffer[out++] = compare(this, order[b], order[a]) < 0 ? order[b++] : order[a++];
      while (a < mid) buffer[out++] = order[a++];
      while (b < hi) buffer[out++] = order[b++];
    }
    order.swap(buffer);
  }
  std::vector<Item> sorted;
  sorted.reserve(n);
  // Moving starts after the last compare call, so a compare that throws leaves the list as it was.
  // The merge keeps each position exactly once, so no item is moved twice.
  for (int i : order) sorted.push_back(std::move(FItems[static_cast<size_t>(i)]));
  FItems = std::move(sorted);
}
