#include "state/facts.h"

#include <gtest/gtest.h>

namespace eluvir::state {
namespace {

TEST(FactStore, NewestFirstAndResumableLookups) {
  FactStore store;
  store.filename.add("first.doc");
  store.filename.add("second.doc");
  auto lookup = store.filename.lookup();
  ASSERT_NE(lookup.next(), nullptr);
  EXPECT_EQ(*store.filename.newest(), "second.doc");
  const std::string* older = lookup.next();
  ASSERT_NE(older, nullptr);
  EXPECT_EQ(*older, "first.doc");
  EXPECT_EQ(lookup.next(), nullptr);
  EXPECT_EQ(store.filename.size(), 2u);
}

TEST(FactStore, ALookupSkipsAFactRemovedMeanwhile) {
  FactChain<std::string> chain;
  chain.add("a");
  chain.add("b");
  chain.add("c");
  auto lookup = chain.lookup();
  EXPECT_EQ(*lookup.next(), "c");
  // Replace the newest: "c" goes, "c2" comes in front. The suspended lookup
  // goes on behind where it was, to "b".
  ASSERT_TRUE(chain.replace("c2"));
  EXPECT_EQ(*lookup.next(), "b");
  // Removing the fact a lookup would yield next makes it skip to the one after.
  FactChain<std::string> other;
  other.add("x");
  other.add("y");
  other.add("z");
  auto l2 = other.lookup();
  EXPECT_EQ(*l2.next(), "z");
  ASSERT_TRUE(other.remove());  // z
  ASSERT_TRUE(other.remove());  // y, next in line for l2
  EXPECT_EQ(*l2.next(), "x");
}

TEST(FactStore, ReplaceKeepsOlderFactsAndRemoveFailsOnEmpty) {
  FactStore store;
  store.filecontents.add("first text");
  store.filecontents.add("second text");
  ASSERT_TRUE(store.filecontents.replace("edited second"));
  EXPECT_EQ(*store.filecontents.at(0), "edited second");
  EXPECT_EQ(*store.filecontents.at(1), "first text");
  EXPECT_EQ(store.filecontents.size(), 2u);
  FactChain<ColorPair> colors;
  EXPECT_FALSE(colors.remove());
  EXPECT_FALSE(colors.replace({1, 2}));
  EXPECT_EQ(colors.newest(), nullptr);
  EXPECT_EQ(colors.lookup().next(), nullptr);
}

TEST(FactStore, StoredTextsAreCopies) {
  FactStore store;
  std::string typed = "name.doc";
  store.filename.add(typed);
  typed = "overwritten";
  EXPECT_EQ(*store.filename.newest(), "name.doc");
}

}  // namespace
}  // namespace eluvir::state
