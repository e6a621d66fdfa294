// The tagged name/value list that reads service replies.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "messaging/kxPackage.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Copies the list into plain pairs in index order, so one comparison covers names, values, order
// and count.
Entries EntriesOf(const TkxPackage& list) {
  Entries out;
  for (int i = 0; i < list.Count(); ++i) out.emplace_back(list.Items(i).Name, list.Items(i).Value);
  return out;
}

// Text before or between items is skipped, but text after the last one adds an entry with an empty
// name. Nested tags are not parsed: "<r>" keeps "<a>1</a>" as its value. A tag without its closing
// tag gives an empty value.
TEST(TaggedList, ParsesItemsAsTheyStand) {
  const struct {
    std::string text;
    Entries entries;
  } cases[] = {
      {"<IsAllow>1</IsAllow>", {{"IsAllow", "1"}}},
      {"<a>1</a><b>2</b>", {{"a", "1"}, {"b", "2"}}},
      {"<a>1</a><a>2</a>", {{"a", "2"}}},
      {"xy<a>1</a>zz<b>2</b>", {{"a", "1"}, {"b", "2"}}},
      {"<a>1</a>xy", {{"a", "1"}, {"", ""}}},
      {"<r><a>1</a></r>", {{"r", "<a>1</a>"}}},
      {"<a>1", {{"a", ""}}},
      {"<a>x</b>", {{"a", ""}, {"/b", ""}}},
      {"", {}},
  };
  for (const auto& c : cases) {
    TkxPackage list;
    list.SetText(c.text);
    EXPECT_EQ(EntriesOf(list), c.entries) << c.text;
  }
}

TEST(TaggedList, SecondTextKeepsEntriesAndReplacesRepeatedNames) {
  TkxPackage list;
  list.SetText("<a>1</a><b>2</b>");
  // SetText adds to the list: "b" takes the value 3 but keeps its second place, and "c" goes to
  // the end.
  list.SetText("<b>3</b><c>4</c>");
  EXPECT_EQ(EntriesOf(list), (Entries{{"a", "1"}, {"b", "3"}, {"c", "4"}}));
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST(TaggedList, LookUpIsCaseSensitiveAndLeavesValueOnMiss) {
  TkxPackage list;
  list.SetText("<IsAllow>1</IsAllow>");
  // A preset value tells an untouched output from one that was cleared.
  std::string value = "unchanged";
  EXPECT_FALSE(list.GetValue("isallow", value));
  EXPECT_EQ(value, "unchanged");
  EXPECT_TRUE(list.GetValue("IsAllow", value));
  EXPECT_EQ(value, "1");
}

TEST(TaggedList, EndsOnHostileText) {
  const std::string texts[] = {"<", ">", "<>", "</>", "<<>>", "<></>", std::string(1000, '<'),
                               "<a></a></a>", std::string("<\0>\0</\0>", 9)};
  for (const std::string& text : texts) {
    TkxPackage list;
    list.SetText(text);
    // An entry must use up at least one byte of text, so a parser that stops advancing shows here
    // or never returns.
    EXPECT_LE(list.Count(), static_cast<int>(text.size()));
  }
}

}  // namespace
