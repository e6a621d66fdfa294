/*
 * Keeps one ascending sequence in two forms: a vector that owns the nodes and serves binary
 * search, and Prev/Next links between the same nodes. Lookup and insertion share one search, which
 * on a miss yields the predecessor and its position, or null and -1. Insertion takes the slot
 * after that position, so links and vector must change together.
 */
#include "host_services/OrderList.h"

#include <cassert>

#include "platform/rtl/SysUtils.h"

int TStrOrderList::Count() const { return static_cast<int>(Nodes.size()); }

TStrOrderListNode* TStrOrderList::Items(int Index) const {
  if (Index < 0 || Index >= Count())
    throw Exception(Format("List index out of bounds (%d)", Index));
  return Nodes[Index].get();
}

TStrOrderList::TSearchResult TStrOrderList::Search(const std::string& Key, int64_t Low,
                                                   int64_t High) const {
  // Iterative form of the recursive halving: each round narrows [Low, High]
  // exactly as a recursive call would.
  for (;;) {
    if (Low > High) return {false, nullptr, -1};
    TStrOrderListNode* low = Nodes[Low].get();
    TStrOrderListNode* high = Nodes[High].get();
    const int toLow = CompareStr(Key, low->Key);
    if (toLow == 0) return {true, low, Low};
    const int toHigh = CompareStr(Key, high->Key);
    if (toHigh == 0) return {true, high, High};
    if (toLow < 0) return {false, low->Prev, Low - 1};
    if (toHigh > 0) return {false, high, High};
    // Key now lies strictly between both ends; if they are neighbours, low is the predecessor.
    if (Low >= High - 1) return {false, low, Low};
    const int64_t mid = (Low + High) / 2;
    const int toMid = CompareStr(Key, Nodes[mid]->Key);
    if (toMid < 0) {
      High = mid - 1;
    } else if (toMid > 0) {
      // Low keeps mid, whose key is below Key, and still advances because the ends are at least
      // two apart here. Seeking d among a, c, e, g narrows 0..3 to 1..3 to 1..1 and gives c at
      // position 1.
      Low = mid;
    } else {
      return {true, Nodes[mid].get(), mid};
    }
  }
}

bool TStrOrderList::Find(const std::string& Key, TStrOrderListNode*& Node) const {
  Node = nullptr;
  if (Nodes.empty()) return false;
  const TSearchResult result = Search(Key, 0, Count() - 1);
  Node = result.Node;
  return result.Found;
}

bool TStrOrderList::Insert(const std::string& Key, void* Obj) {
  TSearchResult result{false, nullptr, -1};
  if (!Nodes.empty()) result = Search(Key, 0, Count() - 1);
  if (result.Found) return false;

  auto node = std::make_unique<TStrOrderListNode>();
  node->Key = Key;
  node->Obj = Obj;
  TStrOrderListNode* predecessor = result.Node;
  if (predecessor) {
    node->Prev = predecessor;
    node->Next = predecessor->Next;
    predecessor->Next = node.get();
  } else {
    node->Next = Nodes.empty() ? nullptr : Nodes.front().get();
  }
  if (node->Next) node->Next->Prev = node.get();
  const size_t at = static_cast<size_t>(result.Position + 1);
  // The links and the index are one order, ascending: the search's
  // predecessor sits just before the new slot, below Key, the node after it
  // above.
  assert(predecessor == (at == 0 ? nullptr : Nodes[at - 1].get()));
  assert(!predecessor || CompareStr(predecessor->Key, Key) < 0);
  assert(at == Nodes.size() || (Nodes[at].get() == node->Next && CompareStr(Key, Nodes[at]->Key) < 0));
  // The vector holds pointers, so shifting its elements moves no node and the links set above stay
  // valid.
  Nodes.insert(Nodes.begin() + static_cast<std::ptrdiff_t>(at), std::move(node));
  return true;
}

void TStrOrderList::Clear() {
  while (!Nodes.empty()) Nodes.pop_back();
}
