#pragma once

#include <QString>

#include "toolkit/widgets/StringGrid.h"

// Lays the comma-separated file FileName into Grid: line j into row j + 1, one field per
// cell. The field count is taken from the second line; quotes are deleted, short lines are
// padded with empty cells and extra fields dropped. Sets ColCount 30, RowCount lines + 1 and
// FixedCols 0, and empties every other cell. Throws EFileOpenError when the file cannot be
// read, EListIndexError("List index out of bounds (1)") when it has fewer than two lines, and
// std::bad_alloc when it does not fit in memory; the grid is unchanged then.
void LoadCsvIntoGrid(const QString& FileName, TStringGrid& Grid);
