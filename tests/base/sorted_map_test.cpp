// The map the screens key their windows by: entries in key order whatever the order
// they came in, found, replaced and erased by key.
#include "platform/base/sorted_map.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using base::SortedMap;

// Collects keys in the map's own iteration order and does not sort them, so a misplaced or
// duplicate key makes the comparison fail.
std::vector<int> Keys(const SortedMap<int, std::string>& m) {
  std::vector<int> keys;
  for (const auto& [k, v] : m) keys.push_back(k);
  return keys;
}

TEST(SortedMap, KeepsKeyOrderAndFindsReplacesAndErasesByKey) {
  SortedMap<int, std::string> m;
  for (int k : {5, 1, 9, 3, 7}) m[k] = std::to_string(k);
  EXPECT_EQ(Keys(m), (std::vector<int>{1, 3, 5, 7, 9}));

  struct Case {
    int key;
    bool found;
  };
  // The misses cover each side of the stored keys: 0 lies before 1, 4 between 3 and 5, 10 after 9.
  for (Case c : {Case{1, true}, Case{9, true}, Case{5, true}, Case{0, false}, Case{4, false}, Case{10, false}}) {
    SCOPED_TRACE(c.key);
    auto it = m.find(c.key);
    // Stops the test on a mismatch, so that end() is never dereferenced below.
    ASSERT_EQ(it != m.end(), c.found);
    if (c.found) {
      EXPECT_EQ(it->second, std::to_string(c.key));
    }
  }

  EXPECT_FALSE(m.try_emplace(3, "other").second) << "an existing key keeps its value";
  EXPECT_EQ(m[3], "3");
  m[3] = "three";
  EXPECT_EQ(m.find(3)->second, "three");
  EXPECT_EQ(m.size(), 5u);

  EXPECT_EQ(m.erase(4), 0u);
  EXPECT_EQ(m.erase(1), 1u);
  m.erase(m.find(9));
  EXPECT_EQ(Keys(m), (std::vector<int>{3, 5, 7}));
  EXPECT_FALSE(m.contains(1));
}

TEST(SortedMap, ValuesBehindPointersStayPutAsTheMapGrows) {
  SortedMap<int, std::unique_ptr<int>> m;
  int* first = (m[50] = std::make_unique<int>(50)).get();
  // Keys 0 to 49 sort before the entry already there. At 50 the key exists, so the first pointer
  // stays and only 99 entries are added, 100 in all.
  for (int k = 0; k < 100; ++k) m.try_emplace(k, std::make_unique<int>(k));
  EXPECT_EQ(m.find(50)->second.get(), first);
  EXPECT_EQ(*first, 50);
  EXPECT_EQ(m.size(), 100u);
}

}  // namespace
