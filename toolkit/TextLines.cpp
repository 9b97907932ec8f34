#include "toolkit/TextLines.h"

#include <climits>
#include <new>

#include "toolkit/UnitScan.h"

TTextLines::TTextLines(TTextBuffer Decoded) : Text(std::move(Decoded)) {
  if (Text.Form() == TTextForm::Utf8)
    Split(Text.Utf8(), Text.Units());
  else
    Split(Text.Utf16(), Text.Units());
  // Every line becomes a grid row below an empty one, and grid rows are counted in int.
  if (Starts.size() > static_cast<std::size_t>(INT_MAX - 1)) throw std::bad_alloc();
}

template <typename Unit>
void TTextLines::Split(Unit* Begin, std::size_t Units) {
  Starts.reserve(Units / 64 + 16);
  Unit* const Last = Begin + Units;
  Unit* LineStart = Begin;
  Unit* Skip = nullptr;  // the LF of a CR LF pair, already counted
  UnitScan::ForEachMatch(
      Begin, Last,
      [&](Unit* Break) {
        if (*Break == Unit(0)) {
          Text.Truncate(static_cast<std::size_t>(Break - Begin));
          return false;
        }
        if (Break == Skip) return true;
        Starts.push_back(static_cast<std::uint64_t>(LineStart - Begin));
        if (*Break == Unit('\r') && Break + 1 != Last && Break[1] == Unit('\n')) Skip = ++Break;
        LineStart = Break + 1;
        return true;
      },
      Unit('\n'), Unit('\r'), Unit(0));
  // A last line without a break; a break at the very end adds no empty line.
  if (LineStart < Begin + Text.Units())
    Starts.push_back(static_cast<std::uint64_t>(LineStart - Begin));
}
