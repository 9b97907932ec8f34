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
  for (;;) {
    Unit* Break = UnitScan::FindAny(LineStart, Last, Unit('\n'), Unit('\r'), Unit(0));
    if (Break == Last || *Break == Unit(0)) {
      if (Break != LineStart) Starts.push_back(static_cast<std::uint64_t>(LineStart - Begin));
      Text.Truncate(static_cast<std::size_t>(Break - Begin));
      return;
    }
    Starts.push_back(static_cast<std::uint64_t>(LineStart - Begin));
    if (*Break == Unit('\r') && Break + 1 != Last && Break[1] == Unit('\n')) ++Break;
    LineStart = Break + 1;
  }
}

std::size_t TTextLines::End(std::size_t Index) const noexcept {
  if (Text.Form() == TTextForm::Utf8)
    return EndIn(static_cast<const char*>(Text.View(0, 0).Data), Index);
  return EndIn(static_cast<const char16_t*>(Text.View(0, 0).Data), Index);
}

template <typename Unit>
std::size_t TTextLines::EndIn(const Unit* Begin, std::size_t Index) const noexcept {
  const std::size_t Start = Starts[Index];
  std::size_t End = Index + 1 < Starts.size() ? Starts[Index + 1] : Text.Units();
  // Lines hold no CR or LF, so whatever of them ends the span is the break.
  if (End > Start && Begin[End - 1] == Unit('\n')) {
    --End;
    if (End > Start && Begin[End - 1] == Unit('\r')) --End;
  } else if (End > Start && Begin[End - 1] == Unit('\r')) {
    --End;
  }
  return End;
}
