#include "toolkit/CellTable.h"

TCellTable::TCellTable(TTextLines Lines, char16_t SeparatorUnit, std::size_t FieldCount)
    : Text(std::move(Lines)), Separator(SeparatorUnit), Fields(FieldCount), Lengths(Text.Count()) {}
