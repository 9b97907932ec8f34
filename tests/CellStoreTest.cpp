#include <gtest/gtest.h>

#include "tests/TestFiles.h"
#include "toolkit/CellStore.h"
#include "toolkit/Errors.h"
#include "toolkit/StringList.h"

namespace {

// A two-row table over "a\"b,c" and "de": row 0 holds cells "ab" and "c", row 1 holds "de".
TCellTable SmallTable() {
  TScratchDir Dir;
  TStringList List;
  List.LoadFromFile(Dir.Write("t.txt", "a\"b,c\nde"));
  return TCellTable(std::move(List.Lines()), u',', u'"', 3);
}

TEST(CellStore, EveryCellStartsEmpty) {
  TCellStore Store;
  EXPECT_EQ(Store.Cell(0, 0), "");
  EXPECT_EQ(Store.Cell(1000000, 2000000000), "");
}

TEST(CellStore, KeepsWritesAtAnyIndexOfZeroOrMore) {
  TCellStore Store;
  Store.SetCell(0, 0, "origin");
  Store.SetCell(2147483647, 2147483647, "far");
  Store.SetCell(3, 1, "");
  EXPECT_EQ(Store.Cell(0, 0), "origin");
  EXPECT_EQ(Store.Cell(2147483647, 2147483647), "far");
  EXPECT_EQ(Store.Cell(1, 3), "");
  Store.SetCell(0, 0, "again");
  EXPECT_EQ(Store.Cell(0, 0), "again");
}

TEST(CellStore, NegativeIndexesAreRefused) {
  TCellStore Store;
  EXPECT_THROW(Store.SetCell(-1, 0, "x"), EGridError);
  EXPECT_THROW(Store.SetCell(0, -1, "x"), EGridError);
  EXPECT_THROW(Store.Cell(-1, -1), EGridError);
  try {
    Store.Cell(-2, 5);
  } catch (const EGridError& Error) {
    EXPECT_STREQ(Error.what(), "Grid index out of range (-2, 5)");
  }
}

TEST(CellStore, ReplaceEmptiesEveryCellThenPlacesTheTable) {
  TCellStore Store;
  Store.SetCell(0, 1, "old");
  Store.SetCell(7, 9, "ghost");
  Store.Replace(SmallTable(), 1);
  EXPECT_EQ(Store.Cell(0, 0), "");
  EXPECT_EQ(Store.Cell(0, 1), "ab");
  EXPECT_EQ(Store.Cell(1, 1), "c");
  EXPECT_EQ(Store.Cell(2, 1), "");
  EXPECT_EQ(Store.Cell(0, 2), "de");
  EXPECT_EQ(Store.Cell(1, 2), "");
  EXPECT_EQ(Store.Cell(0, 3), "");
  EXPECT_EQ(Store.Cell(7, 9), "");
}

TEST(CellStore, WritesAfterALoadTakePrecedence) {
  TCellStore Store;
  Store.Replace(SmallTable(), 0);
  Store.SetCell(1, 0, "new");
  EXPECT_EQ(Store.Cell(1, 0), "new");
  EXPECT_EQ(Store.Cell(0, 0), "ab");
}

}  // namespace
