/*
 * Exercises component ownership and the string list, mostly by watching side effects. Small helper
 * types log destruction, record notifications or count living objects, and the tests compare those
 * records after scopes end or entries leave a list. The ownership tests cover the order of
 * freeing, moves between owners, free notifications, names and the end of loading. The list tests
 * cover lookup, sorting, duplicates, name=value entries, text formats and who frees the attached
 * objects.
 */
#include "platform/vcl/Classes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records the order in which components go, and how often.
struct Tracked : TComponent {
  Tracked(TComponent* owner, std::vector<std::string>* log, std::string id)
      : TComponent(owner), FLog(log), FId(std::move(id)) {}
  ~Tracked() override {
    // Frees the children before logging itself, so their ids come first: a1 stands ahead of a.
    DestroyComponents();
    FLog->push_back(FId);
  }
  std::vector<std::string>* FLog;
  std::string FId;
};

// Keeps the notifications in order of arrival, so a test can count them or look at the latest.
struct Watcher : TComponent {
  using TComponent::TComponent;
  void Notification(TComponent* c, TOperation op) override { Seen.push_back({c, op}); }
  std::vector<std::pair<TComponent*, TOperation>> Seen;
};

// Adjusts an outside counter on construction and destruction. The counter must outlive the object.
struct Counted : TObject {
  explicit Counted(int* alive) : FAlive(alive) { ++*FAlive; }
  ~Counted() override { --*FAlive; }
  int* FAlive;
};

TEST(ComponentOwnership, OwnerFreesOwnedOnceLastFirstRecursively) {
  std::vector<std::string> log;
  {
    Tracked root(nullptr, &log, "root");
    auto* a = new Tracked(&root, &log, "a");
    new Tracked(a, &log, "a1");
    new Tracked(&root, &log, "b");
    auto* c = new Tracked(&root, &log, "c");
    delete c;  // freeing an owned component yourself takes it out of its owner
    EXPECT_EQ(root.ComponentCount(), 2);
    // c has already logged its end. Clearing the log leaves what root's destruction adds, so a
    // second freeing of c would show up.
    log.clear();
  }
  // Children go in reverse order of insertion, b before a, and each takes its own children with it
  // first.
  EXPECT_EQ(log, (std::vector<std::string>{"b", "a1", "a", "root"}));
}

TEST(ComponentOwnership, NotificationAndMovingBetweenOwners) {
  Watcher owner(nullptr);
  Watcher other(nullptr);
  auto* child = new TComponent(&owner);
  ASSERT_EQ(owner.Seen.size(), 1u);
  EXPECT_EQ(owner.Seen[0].second, TOperation::opInsert);
  // No explicit removal is needed: inserting into a new owner takes the child out of the old one,
  // which hears opRemove.
  other.InsertComponent(child);
  EXPECT_EQ(child->Owner(), &other);
  EXPECT_EQ(owner.ComponentCount(), 0);
  EXPECT_EQ(owner.Seen.back().second, TOperation::opRemove);
  delete child;
  EXPECT_EQ(other.Seen.back(), std::make_pair(child, TOperation::opRemove));
  EXPECT_EQ(other.ComponentCount(), 0);
}

TEST(ComponentOwnership, FreeNotificationTellsALinkedComponentOnceEitherWayRound) {
  auto* target = new TComponent(nullptr);
  Watcher watcher(nullptr);
  target->FreeNotification(&watcher);
  target->FreeNotification(&watcher);  // asking twice is one link
  delete target;
  ASSERT_EQ(watcher.Seen.size(), 1u);
  EXPECT_EQ(watcher.Seen[0], std::make_pair(target, TOperation::opRemove));

  // The watcher goes first: the link goes with it, so the target's going later touches nothing.
  TComponent survivor(nullptr);
  {
    Watcher early(nullptr);
    survivor.FreeNotification(&early);
  }
  auto* unlinked = new TComponent(nullptr);
  Watcher removed(nullptr);
  unlinked->FreeNotification(&removed);
  unlinked->RemoveFreeNotification(&removed);
  delete unlinked;
  EXPECT_TRUE(removed.Seen.empty());
}

TEST(ComponentOwnership, NamesAreIdentifiersUniqueWithinOwner) {
  TComponent owner(nullptr);
  auto* a = new TComponent(&owner);
  a->SetName("Panel1");
  auto* b = new TComponent(&owner);
  // Names are compared without regard to case, so "panel1" clashes with "Panel1". A leading digit
  // is refused as well, and b can still take a valid name afterwards.
  EXPECT_THROW(b->SetName("panel1"), Exception);
  EXPECT_THROW(b->SetName("1abc"), Exception);
  b->SetName("Label_2");
  EXPECT_EQ(owner.FindComponent("PANEL1"), a);
  EXPECT_EQ(owner.FindComponent("label_2"), b);
  EXPECT_EQ(owner.FindComponent("none"), nullptr);
}

TEST(ComponentOwnership, EndLoadingClearsStateAndCallsLoaded) {
  struct L : TComponent {
    using TComponent::TComponent;
    // Notes whether the flag is still set at the moment of the call. WasLoading starts as true, so
    // a Loaded that never runs also fails the test.
    void Loaded() override { WasLoading = HasState(TComponentStateFlag::csLoading); ++Calls; }
    bool WasLoading = true;
    int Calls = 0;
  };
  L root(nullptr);
  auto* child = new L(&root);
  root.SetState(TComponentStateFlag::csLoading, true);
  child->SetState(TComponentStateFlag::csLoading, true);
  // A single call on the root reaches the child too, and the flag is cleared before Loaded runs.
  root.EndLoading();
  EXPECT_EQ(root.Calls, 1);
  EXPECT_EQ(child->Calls, 1);
  EXPECT_FALSE(child->WasLoading);
  EXPECT_FALSE(root.HasState(TComponentStateFlag::csLoading));
}

TEST(StringList, UnsortedKeepsInsertionOrderAndIndexOfIgnoresCase) {
  TStringList list;
  list.Add("beta");
  list.Add("Alpha");
  list.Insert(0, "gamma");
  list.Add("alpha");
  EXPECT_EQ(list.Text(), "gamma\r\nbeta\r\nAlpha\r\nalpha\r\n");
  // Both "Alpha" at 2 and "alpha" at 3 match, and the first one wins. With CaseSensitive set, the
  // same word in lower case is found at 3.
  EXPECT_EQ(list.IndexOf("ALPHA"), 2);
  EXPECT_EQ(list.IndexOf("alph"), -1);  // whole value only
  list.CaseSensitive = true;
  EXPECT_EQ(list.IndexOf("alpha"), 3);
  EXPECT_EQ(list.IndexOf("ALPHA"), -1);
}

TEST(StringList, CaseFoldingLeavesDoubleByteTrailBytesAlone) {
  TStringList list;
  // 0x81 0x61 and 0x81 0x41 are different double-byte characters.
  list.Add(std::string("\x81\x61"));
  // Folding byte by byte would turn 0x61 into 0x41 and make the two characters equal.
  EXPECT_EQ(list.IndexOf(std::string("\x81\x41")), -1);
  EXPECT_EQ(list.IndexOf(std::string("\x81\x61")), 0);
}

TEST(StringList, IndexErrorsAndSortedRestrictions) {
  TStringList list;
  list.Add("a");
  EXPECT_THROW(list.Strings(1), EStringListError);
  EXPECT_THROW(list.Delete(-1), EStringListError);
  EXPECT_THROW(list.Insert(2, "x"), EStringListError);
  try {
    list.Objects(5);
    FAIL();
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message(), "List index out of bounds (5)");
  }
  list.SetSorted(true);
  // A sorted list decides positions by itself, so inserting at an index or overwriting an entry is
  // refused, as either could break the order.
  EXPECT_THROW(list.Insert(0, "b"), EStringListError);
  EXPECT_THROW(list.PutString(0, "b"), EStringListError);
}

TEST(StringList, SortedFindAndDuplicates) {
  struct Case {
    TDuplicates dup;
    int expectedCount;
    bool throws;
  };
  // "FIG" equals the stored "fig" when case is ignored. dupIgnore keeps three entries, dupAccept
  // makes four, and dupError raises and leaves three.
  for (Case c : {Case{TDuplicates::dupIgnore, 3, false}, Case{TDuplicates::dupAccept, 4, false},
                 Case{TDuplicates::dupError, 3, true}}) {
    TStringList list;
    list.Add("pear");
    list.Add("apple");
    list.Add("fig");
    list.SetSorted(true);
    list.Duplicates = c.dup;
    // The entries were added unsorted, so SetSorted has to order what the list already holds.
    EXPECT_EQ(list.CommaText(), "apple,fig,pear");
    if (c.throws)
      EXPECT_THROW(list.Add("FIG"), EStringListError);
    else
      EXPECT_EQ(list.Add("FIG"), 1);
    EXPECT_EQ(list.Count(), c.expectedCount);
    int index = -1;
    EXPECT_FALSE(list.Find("banana", index));
    // A failed Find still gives the place where the text would go: "banana" belongs between
    // "apple" and "fig", at 1.
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(list.Find("Pear", index));
    // Checked through the returned index because "pear" sits at 3 instead of 2 once a second fig
    // was accepted.
    EXPECT_EQ(list.Strings(index), "pear");
  }
}

TEST(StringList, CustomSortOrdersByCompareAndKeepsObjects) {
  int alive = 0;
  TStringList list(true);
  const int values[] = {30, 5, 120, 5, 7};
  for (int v : values) list.AddObject(std::to_string(v), new Counted(&alive));
  TObject* firstFive = list.Objects(1);
  // Compares as numbers; as text, "120" would come before "30" and "5".
  list.CustomSort([](TStringList* l, int a, int b) {
    return std::stoi(l->Strings(a)) - std::stoi(l->Strings(b));
  });
  EXPECT_EQ(list.CommaText(), "5,5,7,30,120");
  EXPECT_EQ(list.Objects(0), firstFive);  // stable
  EXPECT_EQ(alive, 5);
  // A compare that is not an ordering must not break the list.
  list.CustomSort([](TStringList*, int, int) { return 1; });
  // The order is not checked, since a compare that calls each pair greater defines none. The two
  // counts show that no entry was lost and no object freed.
  EXPECT_EQ(list.Count(), 5);
  EXPECT_EQ(alive, 5);
}

TEST(StringList, NameValueEntries) {
  TStringList list;
  // Ends its lines with \r\n, \n and \r in turn, and each of them closes an entry. "novalue" has
  // no "=", so both its name and its value read as empty.
  list.SetText("Host=127.0.0.1\r\nport=8000\nnovalue\rEmpty=");
  EXPECT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Names(0), "Host");
  EXPECT_EQ(list.ValueFromIndex(1), "8000");
  EXPECT_EQ(list.Values("PORT"), "8000");
  EXPECT_EQ(list.Names(2), "");
  EXPECT_EQ(list.ValueFromIndex(2), "");
  EXPECT_EQ(list.IndexOfName("empty"), 3);
  // The name is found without regard to case, and the whole entry is rewritten with the caller's
  // spelling: "port=8000" becomes "Port=9000". A name not yet present is appended.
  list.SetValue("Port", "9000");
  EXPECT_EQ(list.Strings(1), "Port=9000");
  list.SetValue("User", "kx");
  EXPECT_EQ(list.Strings(4), "User=kx");
  // Setting an empty value removes the entry, unlike "Empty=", which came in through the text and
  // stays.
  list.SetValue("host", "");
  EXPECT_EQ(list.IndexOfName("Host"), -1);
  EXPECT_EQ(list.Values("missing"), "");
}

TEST(StringList, TextAndCommaTextRoundTrips) {
  struct Case {
    const char* comma;
    std::vector<std::string> entries;
    const char* back;
  };
  // Unquoted blanks separate entries or are dropped around a comma, so the text written back can
  // differ from the one read. A single empty entry is written as "" in quotes, which tells it from
  // a list with no entries.
  const Case cases[] = {
      {"a,b , c", {"a", "b", "c"}, "a,b,c"},
      {"\"x y\",\"q\"\"uote\",plain", {"x y", "q\"uote", "plain"}, "\"x y\",\"q\"\"uote\",plain"},
      {"a,,b", {"a", "", "b"}, "a,,b"},
      {"a,", {"a", ""}, "a,"},
      {"one two", {"one", "two"}, "one,two"},
      {"\"\"", {""}, "\"\""},
      {"", {}, ""},
  };
  for (const Case& c : cases) {
    TStringList list;
    list.SetCommaText(c.comma);
    ASSERT_EQ(list.Count(), static_cast<int>(c.entries.size())) << c.comma;
    for (size_t i = 0; i < c.entries.size(); ++i) EXPECT_EQ(list.Strings(static_cast<int>(i)), c.entries[i]);
    EXPECT_EQ(list.CommaText(), c.back);
  }
  TStringList lines;
  lines.SetText("a\r\n\r\nb\r\n");
  // The blank line counts as an entry, but the final line break does not start a fourth one.
  EXPECT_EQ(lines.Count(), 3);
  EXPECT_EQ(lines.Text(), "a\r\n\r\nb\r\n");
  EXPECT_EQ(lines.DelimitedText(';'), "a;;b");
}

TEST(StringList, OwnedObjectsFreedWhenTheyLeaveNotOwnedLeftAlone) {
  int alive = 0;
  {
    TStringList owning(true);
    owning.AddObject("a", new Counted(&alive));
    owning.AddObject("b", new Counted(&alive));
    owning.AddObject("c", new Counted(&alive));
    owning.Delete(0);
    EXPECT_EQ(alive, 2);
    // The new object briefly makes three, and freeing the replaced one brings the count back to
    // two.
    owning.PutObject(0, new Counted(&alive));  // replaced one goes
    EXPECT_EQ(alive, 2);
    // Freeing the old object without comparing the pointers first would leave the list holding a
    // destroyed one.
    owning.PutObject(0, owning.Objects(0));    // same object stays
    EXPECT_EQ(alive, 2);
  }
  EXPECT_EQ(alive, 0);
  Counted kept(&alive);
  {
    TStringList plain;
    // kept lives on the stack, so a list that does not own its objects must never delete it.
    plain.AddObject("k", &kept);
    TStringList copy;
    // Assign passes on the object pointer, not a new object, which is why IndexOfObject finds the
    // same address.
    copy.Assign(plain);
    EXPECT_EQ(copy.IndexOfObject(&kept), 0);
    plain.Clear();
  }
  EXPECT_EQ(alive, 1);
}

}  // namespace
