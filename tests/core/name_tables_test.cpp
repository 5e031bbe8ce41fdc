// The subroutine, task, $USES and define tables, up to their capacities.
#include <gtest/gtest.h>

#include <string>

#include "core/name_tables.hpp"
#include "core/state.hpp"

namespace vortel {
namespace {

// The name must come in capitals, since the search does not convert stored names; a lower-case
// entry could not be found.
SubEntry Sub(const std::string& upperName) {
  SubEntry e;
  e.Name = upperName;
  return e;
}

TEST(NameTables, FindSubUpperCasesTheSoughtNameOnly) {
  CompilerState st(true);
  // Positions count from 1 so that 0 can mean not found; SubAt takes the same numbering, hence
  // SubAt 2 is SubTable[1].
  EXPECT_EQ(FindSub(st, "beep"), 0);
  st.SubTable.push_back(Sub("BEEP"));
  st.SubTable.push_back(Sub("READ_IT"));
  EXPECT_EQ(FindSub(st, "beep"), 1);
  EXPECT_EQ(FindSub(st, "Read_It"), 2);
  EXPECT_EQ(FindSub(st, "BEE"), 0);
  EXPECT_EQ(&SubAt(st, 2), &st.SubTable[1]);
  // A name is stored cut to 32 characters; the sought one is not cut, so a longer name is
  // never found.
  const std::string name40(40, 'L');
  st.SubTable.push_back(Sub(name40.substr(0, 32)));
  EXPECT_EQ(FindSub(st, name40), 0);
  EXPECT_EQ(FindSub(st, name40.substr(0, 32)), 3);
}

TEST(NameTables, FullTablesAreSearchedToTheirLastEntry) {
  CompilerState st(true);
  // Counting from 1 makes the number in a name equal its position, so "s126" must give 126. A
  // search that stopped one entry early would return 0 there.
  for (int i = 1; i <= kMaxSubs; ++i) st.SubTable.push_back(Sub("S" + std::to_string(i)));
  for (int i = 1; i <= kMaxTasks; ++i) st.TaskTable.push_back(TaskEntry{"T" + std::to_string(i), 0});
  for (int i = 1; i <= kMaxUses; ++i) st.UsesList.push_back("U" + std::to_string(i));
  EXPECT_EQ(FindSub(st, "s126"), 126);
  EXPECT_EQ(FindTask(st, "t29"), 29);
  EXPECT_EQ(&TaskAt(st, 29), &st.TaskTable[28]);
  EXPECT_EQ(FindInUsesList(st, "u126"), 126);
  EXPECT_EQ(FindSub(st, "s127"), 0);
  EXPECT_EQ(FindTask(st, "t30"), 0);
}

TEST(NameTables, TheUsesListGivesTheFirstOfRepeatedNames) {
  CompilerState st(true);
  st.UsesList = {"A", "B", "A"};
  EXPECT_EQ(FindInUsesList(st, "a"), 1);
  EXPECT_EQ(FindInUsesList(st, "b"), 2);
  EXPECT_EQ(FindInUsesList(st, "c"), 0);
}

// Defines match without regard to case but are stored as spelled, so "DEBUG" takes over the slot
// of "Debug" and the size stays 2. A new name is cut to 32 characters. Removing closes the gap,
// and an absent name changes nothing.
TEST(NameTables, DefinesReuseAMatchingEntryAndRemoveKeepsTheOrder) {
  CompilerState st(true);
  EXPECT_TRUE(AddDefine(st, "Debug"));
  EXPECT_TRUE(AddDefine(st, "SX28"));
  EXPECT_TRUE(AddDefine(st, "DEBUG"));
  ASSERT_EQ(st.DefineTable.size(), 2u);
  EXPECT_EQ(st.DefineTable[0], "DEBUG");
  EXPECT_TRUE(IsDefined(st, "debug"));
  EXPECT_TRUE(AddDefine(st, std::string(40, 'd')));
  EXPECT_EQ(st.DefineTable.back(), std::string(32, 'd'));

  st.DefineTable = {"ONE", "TWO", "THREE"};
  RemoveDefine(st, "two");
  EXPECT_EQ(st.DefineTable, (std::vector<std::string>{"ONE", "THREE"}));
  RemoveDefine(st, "FOUR");
  EXPECT_EQ(st.DefineTable, (std::vector<std::string>{"ONE", "THREE"}));
  EXPECT_FALSE(IsDefined(st, "TWO"));
}

TEST(NameTables, AFullDefineTableTakesNoNewName) {
  CompilerState st(true);
  // ASSERT stops at the first refusal, so the table is known to be full before SX52 is tried.
  // Names start at D0, which puts D7 at index 7.
  for (int i = 0; i < kMaxDefines; ++i) ASSERT_TRUE(AddDefine(st, "D" + std::to_string(i)));
  EXPECT_FALSE(AddDefine(st, "SX52"));
  EXPECT_FALSE(IsDefined(st, "SX52"));
  EXPECT_EQ(st.DefineTable.size(), static_cast<std::size_t>(kMaxDefines));
  // A name already there is still respelled.
  EXPECT_TRUE(AddDefine(st, "d7"));
  EXPECT_EQ(st.DefineTable[7], "d7");
}

}  // namespace
}  // namespace vortel
