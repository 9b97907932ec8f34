#pragma once

// A grid that holds an earlier load, and loads into it that must end in one of two ways: the
// whole file laid out by the rules, or an error with a clear message and the grid exactly as
// it was. A load that blocks is ended by the test run's time limit.

#include <gtest/gtest.h>

#include <QString>
#include <string>
#include <string_view>

#include "import/CsvLoader.h"
#include "tests/TestFiles.h"
#include "tests/support/CsvReference.h"
#include "toolkit/text/Errors.h"
#include "toolkit/widgets/StringGrid.h"

namespace HostileFiles {

using CsvReference::TGridSnapshot;

class HostileFile : public testing::Test {
 protected:
  // The grid as a press leaves it: a loaded file, narrowed to 11 columns with a fixed top row,
  // one column resized by hand, and a cell stored beyond the counts.
  void SetUp() override {
    LoadCsvIntoGrid(Dir.Write("earlier.csv", "p,q,r\ns,\"t\",u\nv\n"), Grid);
    Grid.SetColCount(11);
    Grid.SetFixedRows(1);
    Grid.SetColWidths(1, 123);
    Grid.SetCells(35, 9, "stored beyond the counts");
  }

  TGridSnapshot Snapshot() const { return TGridSnapshot::Take(Grid, 40, 12); }

  // Loads Path and expects the file-open error with exactly this cause, the grid untouched.
  void ExpectRefused(const QString& Path, const QString& Cause) {
    ExpectError(Path, QStringLiteral("Cannot open file \"%1\". %2").arg(Path, Cause));
  }

  void ExpectError(const QString& Path, const QString& Message) {
    const TGridSnapshot Before = Snapshot();
    try {
      LoadCsvIntoGrid(Path, Grid);
      ADD_FAILURE() << "no error for " << Path.toStdString();
    } catch (const EToolkitError& Error) {
      EXPECT_EQ(Error.Message().toStdString(), Message.toStdString());
    }
    EXPECT_TRUE(Snapshot() == Before) << "a failed load changed the grid";
  }

  // Loads Path and expects what the rules make of Content: the whole file in the grid, or
  // the list index error for fewer than two lines.
  void ExpectShownByTheRules(const QString& Path, std::string_view Content) {
    const CsvReference::TLoad Expected =
        CsvReference::Load(QByteArrayView(Content.data(), static_cast<qsizetype>(Content.size())));
    if (Expected.TooFewLines) return ExpectError(Path, "List index out of bounds (1)");
    const TGridSnapshot Before = Snapshot();
    LoadCsvIntoGrid(Path, Grid);
    EXPECT_EQ(CsvReference::CheckLoaded(Grid, Expected, Before), "");
  }

  TScratchDir Dir;
  TStringGrid Grid;
};

}  // namespace HostileFiles
