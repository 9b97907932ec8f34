/*
 * Tests TCellStore. Each cell starts empty, and a write at any index of zero or more is kept. A
 * negative index throws EGridError. Replace empties the store, then places a TCellSource's rows
 * from a given row on, and later writes win over loaded cells. ForEachCell hands over stored text
 * with the unit to leave out, and reads from several threads at once each get their own row.
 * TRowsSource is an in-memory source that Replace takes ownership of through a unique_ptr.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/text/Errors.h"
#include "toolkit/widgets/CellStore.h"

namespace {

// Rows of cells in UTF-16 whose text leaves out every '"'.
class TRowsSource final : public TCellSource {
 public:
  explicit TRowsSource(std::vector<std::vector<std::u16string>> Rows) : Cells(std::move(Rows)) {}
  std::size_t Rows() const noexcept override { return Cells.size(); }
  // Every cell of this source reports '"' as left out, which is why a stored a"b reads back as
  // "ab" through Cell.
  std::optional<char16_t> LeftOut() const noexcept override { return u'"'; }
  TTextView Cell(std::size_t Col, std::size_t Row) const noexcept override {
    // A column past a row's width, or a row past the end, gives an empty view, so such cells read
    // as "".
    if (Row >= Cells.size() || Col >= Cells[Row].size()) return {};
    return {Cells[Row][Col].data(), Cells[Row][Col].size(), TTextForm::Utf16};
  }
  std::size_t RowCells(std::size_t Row, std::span<TTextView> Views,
                       std::size_t& Read) const noexcept override {
    // Count is clipped to the room in Views, but Read still adds up the units of every cell in the
    // row, those past Count included.
    const std::size_t Count = std::min(Views.size(), Cells[Row].size());
    Read = 0;
    for (const std::u16string& Cell : Cells[Row])
      Read += Cell.size();
    for (std::size_t Col = 0; Col < Count; ++Col)
      Views[Col] = Cell(Col, Row);
    return Count;
  }
  void ForEachRow(std::size_t First, std::size_t Last, std::span<TTextView> Views,
                  TRowVisitor& Visit) const override {
    for (std::size_t Row = First; Row < Last; ++Row) {
      std::size_t Read = 0;
      // No sums are passed, so the visitor receives each row's views alone.
      Visit.Row(Row, RowCells(Row, Views, Read), nullptr);
    }
  }

 private:
  std::vector<std::vector<std::u16string>> Cells;
};

// Two rows: row 0 holds cells "ab" (stored as a"b) and "c", row 1 holds "de".
std::unique_ptr<const TCellSource> SmallTable() {
  return std::make_unique<TRowsSource>(
      std::vector<std::vector<std::u16string>>{{u"a\"b", u"c"}, {u"de"}});
}

TEST(CellStore, EveryCellStartsEmpty) {
  TCellStore Store;
  EXPECT_EQ(Store.Cell(0, 0), "");
  // Reading far from any write neither throws nor needs the cell to exist.
  EXPECT_EQ(Store.Cell(1000000, 2000000000), "");
}

TEST(CellStore, KeepsWritesAtAnyIndexOfZeroOrMore) {
  TCellStore Store;
  Store.SetCell(0, 0, "origin");
  // The largest int as both indexes is still accepted.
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
    // The message names both indexes as given, negative one included, e.g. (-2, 5).
    Store.Cell(-2, 5);
    ADD_FAILURE() << "no error";
  } catch (const EGridError& Error) {
    EXPECT_STREQ(Error.what(), "Grid index out of range (-2, 5)");
  }
}

TEST(CellStore, ReplaceEmptiesEveryCellThenPlacesTheTable) {
  TCellStore Store;
  Store.SetCell(0, 1, "old");
  Store.SetCell(7, 9, "ghost");
  // With an offset of 1, source row 0 lands on store row 1 and source row 1 on store row 2. Row 0,
  // row 3 and the earlier write at (7, 9) must all read empty afterwards.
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

TEST(CellStore, VisitsEachCellWithItsLeftOutUnit) {
  TCellStore Store;
  Store.Replace(SmallTable(), 1);
  std::vector<std::string> Seen;
  // The visitor gets the text as stored, quote included, and the unit to leave out comes alongside
  // it rather than being stripped.
  Store.ForEachCell(3, 0, 4, [&](int Col, int Row, TTextView Text, std::optional<char16_t> Unit) {
    Seen.push_back(std::to_string(Col) + "," + std::to_string(Row) + " " +
                   Text.ToString().toStdString() +
                   (Unit ? " less " + std::string(1, char(*Unit)) : ""));
  });
  EXPECT_EQ(Seen,
            (std::vector<std::string>{"0,1 a\"b less \"", "1,1 c less \"", "0,2 de less \""}));
}

// Rows read last are kept split for the next read, in slots that rows 64 apart share; the
// store's readers may ask from several threads at once, and each gets its own row's cells.
TEST(CellStore, ThreadsReadingAtOnceGetTheirOwnRowsCells) {
  // 256 rows put four rows in each of the 64 shared slots, so readers keep evicting one another's
  // rows.
  constexpr int Rows = 256;
  std::vector<std::vector<std::u16string>> Cells;
  for (int Row = 0; Row < Rows; ++Row)
    Cells.push_back({QString::number(Row).toStdU16String(), u"x"});
  TCellStore Store;
  Store.Replace(std::make_unique<TRowsSource>(std::move(Cells)), 0);
  std::atomic<int> Wrong{0};
  {
    std::vector<std::jthread> Readers;
    // Each reader starts at its own index and steps by 2. Readers 0 and 2 read the same even rows,
    // reader 1 reads the odd ones, and all three collide on shared slots.
    for (int Reader = 0; Reader < 3; ++Reader)
      Readers.emplace_back([&Store, &Wrong, Reader] {
        for (int Round = 0; Round < 20; ++Round)
          for (int Row = Reader; Row < Rows; Row += 2)
            if (Store.Cell(0, Row) != QString::number(Row) || Store.Cell(1, Row) != "x") ++Wrong;
      });
  }
  // The jthreads joined when their vector left the block above, so Wrong holds every reader's
  // count here.
  EXPECT_EQ(Wrong.load(), 0);
}

}  // namespace
