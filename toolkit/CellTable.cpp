#include "toolkit/CellTable.h"

TCellTable::TCellTable(TTextLines Lines, std::size_t MaxCells)
    : Text(std::move(Lines)), RowFirst(Text.Count() + 1), Ends(MaxCells) {
  RowFirst.PushBack(0);
}
