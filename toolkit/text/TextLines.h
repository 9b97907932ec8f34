#pragma once

#include <climits>
#include <cstdint>
#include <vector>

#include "toolkit/text/TextBuffer.h"
#include "toolkit/text/UnitScan.h"

// Decoded text split into lines at CR LF, a lone CR and a lone LF (LF CR is two breaks). The
// text ends at its first NUL; a break at its very end adds no empty line.
//
// Lines are not stored one by one: that would cost 8 bytes a line, more than the text itself
// for short lines. The text is cut into blocks of BlockUnits units, and for each block the
// number of breaks before it is kept, under 0.2 % of the text. A line is found again by
// scanning from the start of the block that holds its start, so reaching any line reads at
// most one block besides the line; walking lines in order scans the text once.
class TTextLines {
 public:
  // The most lines a text may have: every line may become a grid row below a header row, and
  // grid rows are counted in int.
  static constexpr std::size_t MaxLines = INT_MAX - 1;

  TTextLines() = default;
  // Splits Text. Throws ELineLimitError past MaxLines lines, and std::bad_alloc.
  explicit TTextLines(TTextBuffer Text);

  std::size_t Count() const noexcept { return Lines; }
  // Line Index, which is below Count(), without its break.
  TTextView Line(std::size_t Index) const noexcept;
  // Calls Visit(Index, Line) for each line from First to before Last, both at most Count(),
  // in order. Whatever Visit throws passes through.
  template <typename Visitor>
  void ForEachLine(std::size_t First, std::size_t Last, Visitor&& Visit) const;

  static constexpr std::size_t BlockUnits = 4096;

 private:
  template <typename Unit>
  void Split(const Unit* Begin, std::size_t Units);
  // Where line Index starts; scans at most the block in which the line before it ends.
  std::size_t Start(std::size_t Index) const noexcept;
  template <typename Unit, typename Visitor>
  void LinesIn(const Unit* Begin, std::size_t First, std::size_t Last, Visitor& Visit) const;

  TTextBuffer Text;
  std::size_t Lines = 0;
  // Entry B: the breaks that end in the units before block B, counting a CR LF pair at its LF.
  std::vector<std::uint64_t> BreaksBefore;
};

template <typename Visitor>
void TTextLines::ForEachLine(std::size_t First, std::size_t Last, Visitor&& Visit) const {
  if (First >= Last) return;
  const TTextView All = Text.View(0, Text.Units());
  if (All.Form == TTextForm::Utf8)
    LinesIn(static_cast<const char*>(All.Data), First, Last, Visit);
  else
    LinesIn(static_cast<const char16_t*>(All.Data), First, Last, Visit);
}

template <typename Unit, typename Visitor>
void TTextLines::LinesIn(const Unit* Begin, std::size_t First, std::size_t Last,
                         Visitor& Visit) const {
  const TTextForm Form = sizeof(Unit) == 1 ? TTextForm::Utf8 : TTextForm::Utf16;
  const Unit* const End = Begin + Text.Units();
  const Unit* LineStart = Begin + Start(First);
  const Unit* Skip = nullptr;  // the LF of a CR LF pair, already passed
  std::size_t Index = First;
  UnitScan::ForEachMatch(
      LineStart, End,
      [&](const Unit* Break) {
        if (Break == Skip) return true;
        Visit(Index, TTextView{LineStart, static_cast<std::size_t>(Break - LineStart), Form});
        if (*Break == Unit('\r') && Break + 1 != End && Break[1] == Unit('\n')) Skip = ++Break;
        LineStart = Break + 1;
        return ++Index < Last;
      },
      Unit('\n'), Unit('\r'));
  // The last line, when it has no break of its own.
  if (Index < Last)
    Visit(Index, TTextView{LineStart, static_cast<std::size_t>(End - LineStart), Form});
}
