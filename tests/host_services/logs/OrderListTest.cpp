#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host_services/OrderList.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Keys in map order, checked against the Prev/Next links both ways.
std::vector<std::string> KeysInOrder(const TStrOrderList& map) {
  std::vector<std::string> keys;
  const TStrOrderListNode* previous = nullptr;
  for (int i = 0; i < map.Count(); ++i) {
    const TStrOrderListNode* node = map.Items(i);
    EXPECT_EQ(node->Prev, previous) << "at " << i;
    if (previous) {
      EXPECT_EQ(previous->Next, node) << "at " << i;
    }
    keys.push_back(node->Key);
    previous = node;
  }
  if (previous) {
    EXPECT_EQ(previous->Next, nullptr);
  }
  return keys;
}

TEST(MyQueueTest, PopsInPushOrderAndNullWhenEmpty) {
  TMyQueue<int> queue;
  EXPECT_EQ(queue.Pop(), nullptr);
  for (int i = 0; i < 3; ++i) queue.Push(std::make_unique<int>(i));
  for (int i = 0; i < 3; ++i) {
    auto item = queue.Pop();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(*item, i);
  }
  EXPECT_EQ(queue.Pop(), nullptr);
  EXPECT_TRUE(queue.Empty());
}

TEST(MyQueueTest, PopAllAppendsOldestFirst) {
  TMyQueue<int> queue;
  std::deque<std::unique_ptr<int>> into;
  into.push_back(std::make_unique<int>(0));
  queue.Push(std::make_unique<int>(1));
  queue.Push(std::make_unique<int>(2));
  queue.PopAll(into);
  ASSERT_EQ(into.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(*into[i], i);
  EXPECT_TRUE(queue.Empty());
}

TEST(MyQueueTest, ConcurrentProducersLoseNothingAndKeepTheirOrder) {
  constexpr int kThreads = 4, kItems = 5000;
  TMyQueue<int> queue;
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t)
    producers.emplace_back([&, t] {
      for (int i = 0; i < kItems; ++i) queue.Push(std::make_unique<int>(t * kItems + i));
    });
  std::vector<int> next(kThreads, 0);
  int received = 0;
  while (received < kThreads * kItems) {
    auto item = queue.Pop();
    if (!item) continue;
    const int thread = *item / kItems;
    EXPECT_EQ(*item % kItems, next[thread]++);
    ++received;
  }
  for (auto& producer : producers) producer.join();
  EXPECT_EQ(queue.Pop(), nullptr);
}

TEST(StrOrderListTest, EmptyMapFindsNothing) {
  TStrOrderList map;
  TStrOrderListNode* node = reinterpret_cast<TStrOrderListNode*>(1);
  EXPECT_FALSE(map.Find("a", node));
  EXPECT_EQ(node, nullptr);
  EXPECT_EQ(map.Count(), 0);
  EXPECT_THROW(map.Items(0), Exception);
}

TEST(StrOrderListTest, InsertKeepsByteOrderAndLinks) {
  struct Case {
    std::vector<std::string> inserted;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {{"b", "a", "c"}, {"a", "b", "c"}},
      {{"a", "B"}, {"B", "a"}},                 // case-sensitive: upper case first
      {{"ab", "a", "abc", ""}, {"", "a", "ab", "abc"}},  // a prefix sorts first
      {{"\xB0\xA1", "\x7F", "z"}, {"z", "\x7F", "\xB0\xA1"}},  // unsigned bytes
      {{"e", "d", "c", "b", "a"}, {"a", "b", "c", "d", "e"}},
  };
  for (const Case& c : cases) {
    TStrOrderList map;
    for (const std::string& key : c.inserted) EXPECT_TRUE(map.Insert(key, nullptr)) << key;
    EXPECT_EQ(KeysInOrder(map), c.expected);
  }
}

TEST(StrOrderListTest, DuplicateInsertChangesNothing) {
  TStrOrderList map;
  int first = 1, second = 2;
  ASSERT_TRUE(map.Insert("k", &first));
  ASSERT_TRUE(map.Insert("m", nullptr));
  EXPECT_FALSE(map.Insert("k", &second));
  EXPECT_EQ(map.Count(), 2);
  TStrOrderListNode* node = nullptr;
  ASSERT_TRUE(map.Find("k", node));
  EXPECT_EQ(node->Obj, &first);
}

TEST(StrOrderListTest, FindGivesNodeOrPredecessor) {
  TStrOrderList map;
  for (const char* key : {"b", "d", "f", "h"}) map.Insert(key, nullptr);
  struct Case {
    const char* key;
    bool found;
    const char* node;  // null: no node
  };
  const Case cases[] = {{"d", true, "d"}, {"b", true, "b"}, {"h", true, "h"},
                        {"a", false, nullptr}, {"c", false, "b"}, {"e", false, "d"},
                        {"g", false, "f"}, {"z", false, "h"}, {"dd", false, "d"}};
  for (const Case& c : cases) {
    TStrOrderListNode* node = nullptr;
    EXPECT_EQ(map.Find(c.key, node), c.found) << c.key;
    if (c.node) {
      ASSERT_NE(node, nullptr) << c.key;
      EXPECT_EQ(node->Key, c.node) << c.key;
    } else {
      EXPECT_EQ(node, nullptr) << c.key;
    }
  }
}

// Many random keys: order, links and every lookup agree with std::set.
TEST(StrOrderListTest, AgreesWithOrderedSetOnRandomKeys) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> length(0, 4), letter('a', 'e');
  TStrOrderList map;
  std::set<std::string> reference;
  for (int i = 0; i < 600; ++i) {
    std::string key(length(random), ' ');
    for (char& ch : key) ch = static_cast<char>(letter(random));
    EXPECT_EQ(map.Insert(key, nullptr), reference.insert(key).second) << key;
  }
  EXPECT_EQ(KeysInOrder(map), std::vector<std::string>(reference.begin(), reference.end()));
  for (int i = 0; i < 300; ++i) {
    std::string probe(length(random) + 1, ' ');
    for (char& ch : probe) ch = static_cast<char>(letter(random) + 1);
    TStrOrderListNode* node = nullptr;
    const bool found = map.Find(probe, node);
    auto after = reference.upper_bound(probe);
    if (found) {
      ASSERT_NE(node, nullptr);
      EXPECT_EQ(node->Key, probe);
    } else if (after == reference.begin()) {
      EXPECT_EQ(node, nullptr) << probe;
    } else {
      ASSERT_NE(node, nullptr) << probe;
      EXPECT_EQ(node->Key, *std::prev(after)) << probe;
    }
    EXPECT_EQ(found, reference.count(probe) == 1) << probe;
  }
}

TEST(StrOrderListTest, ClearLeavesObjectsAlone) {
  std::vector<int> objects{1, 2, 3};
  TStrOrderList map;
  map.Insert("x", &objects[0]);
  map.Insert("y", &objects[1]);
  map.Insert("z", &objects[2]);
  map.Clear();
  EXPECT_EQ(map.Count(), 0);
  EXPECT_EQ(objects, (std::vector<int>{1, 2, 3}));
  TStrOrderListNode* node = nullptr;
  EXPECT_FALSE(map.Find("y", node));
  EXPECT_TRUE(map.Insert("y", nullptr));
  EXPECT_EQ(KeysInOrder(map), std::vector<std::string>{"y"});
}

}  // namespace

namespace {

// Counts its own destruction, so the test sees which objects were freed.
struct TCounted {
  explicit TCounted(int& freed) : Freed(freed) {}
  ~TCounted() { ++Freed; }
  int& Freed;
};

TEST(OwnedByKeyTest, AddOfAHeldKeyRaisesAndKeepsNothing) {
  int freed = 0;
  TOwnedByKey<TCounted> owned;
  TCounted* first = owned.Add("k", std::make_unique<TCounted>(freed));
  owned.Add("m", std::make_unique<TCounted>(freed));
  EXPECT_THROW(owned.Add("k", std::make_unique<TCounted>(freed)), Exception);
  EXPECT_EQ(freed, 1);  // the refused object, not the one held
  EXPECT_EQ(owned.Find("k"), first);
  EXPECT_EQ(owned.All().size(), 2u);
  owned.Clear();
  EXPECT_EQ(freed, 3);
  EXPECT_EQ(owned.Find("k"), nullptr);
}

}  // namespace
