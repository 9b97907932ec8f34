#pragma once

#include <climits>
#include <cstdint>
#include <optional>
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
  // Takes Text as split already: text that holds no NUL, and the breaks before each of its
  // blocks, counted as its bytes were read (TReadScan), as Split would have counted them: entry
  // B for the units before block B, a last entry for all. Throws ELineLimitError.
  TTextLines(TTextBuffer Text, std::vector<std::uint64_t> BreaksBefore);

  std::size_t Count() const noexcept { return Lines; }
  // The units of the text, which walking every line reads.
  std::size_t Units() const noexcept { return Text.Units(); }
  // Line Index, which is below Count(), without its break.
  TTextView Line(std::size_t Index) const noexcept;
  // Calls Visit(Index, Line) for each line from First to before Last, both at most Count(),
  // in order. Whatever Visit throws passes through.
  template <typename Visitor>
  void ForEachLine(std::size_t First, std::size_t Last, Visitor&& Visit) const;
  // The same walk a stretch at a time: a run of whole lines, breaks included, of at most
  // StretchUnits units (and one more for the LF of a CR LF pair), or one longer line alone.
  // Each stretch of whole lines is handed to VisitStretch(Index, Stretch, Most), which takes
  // its lines itself, from line Index on and at most Most of them, and returns how many it
  // took: every line of the stretch (BreaksIn(Stretch)), or Most where that is fewer. A line
  // longer than a stretch is handed to Visit(Index, Line). So a reader pays for a few
  // kilobytes at a time what it can do to them whole (SIMD scans, passing over lines that do
  // not matter to it), rather than a call a line. Whatever either throws passes through.
  template <typename StretchVisitor, typename Visitor>
  void ForEachStretch(std::size_t First, std::size_t Last, StretchVisitor&& VisitStretch,
                      Visitor&& Visit) const;
  // The lines of a stretch of whole lines: its breaks, a CR LF pair counted once.
  static std::size_t BreaksIn(TTextView Stretch) noexcept;
  // The breaks that end in [First, Last) of UTF-8 text that ends at End, as a split counts them
  // (reading the byte at Last, where a CR's pair would be, when that is before End, and up to
  // ReadAhead bytes past Last when Last - First is not a whole number of 16), or none when a
  // NUL is among them.
  static std::optional<std::uint64_t> Utf8BreaksIn(const char* First, const char* Last,
                                                   const char* End) noexcept;
  // The same for UTF-16 units, reading up to ReadAhead bytes past Last when Last - First is not
  // a whole number of 8.
  static std::optional<std::uint64_t> Utf16BreaksIn(const char16_t* First, const char16_t* Last,
                                                    const char16_t* End) noexcept;

  static constexpr std::size_t BlockUnits = 4096;
  static constexpr std::size_t StretchUnits = 4096;

 private:
  template <typename Unit>
  void Split(const Unit* Begin, std::size_t Units);
  // Where line Index starts; scans at most the block in which the line before it ends.
  std::size_t Start(std::size_t Index) const noexcept;
  // Where line Index, which starts at LineStart, ends: at its break, or at the end of the text.
  // A line longer than a stretch is not scanned to its end: the next line's start is found
  // from the blocks' counts, so that reaching any line costs at most two blocks' scans.
  template <typename Unit>
  const Unit* LineEnd(const Unit* Begin, std::size_t Index, const Unit* LineStart) const noexcept;
  template <typename Unit, typename Visitor>
  void LinesIn(const Unit* Begin, std::size_t First, std::size_t Last, Visitor& Visit) const;
  // Visits the lines from Index on that end at a break before Stop, until Last, and leaves
  // LineStart and Index after the last one visited; End is the text's end.
  template <typename Unit, typename Visitor>
  static void LinesEndedIn(const Unit*& LineStart, const Unit* Stop, const Unit* End,
                           std::size_t& Index, std::size_t Last, Visitor& Visit);
  template <typename Unit, typename StretchVisitor, typename Visitor>
  void StretchesIn(const Unit* Begin, std::size_t First, std::size_t Last,
                   StretchVisitor& VisitStretch, Visitor& Visit) const;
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

template <typename StretchVisitor, typename Visitor>
void TTextLines::ForEachStretch(std::size_t First, std::size_t Last, StretchVisitor&& VisitStretch,
                                Visitor&& Visit) const {
  if (First >= Last) return;
  const TTextView All = Text.View(0, Text.Units());
  if (All.Form == TTextForm::Utf8)
    StretchesIn(static_cast<const char*>(All.Data), First, Last, VisitStretch, Visit);
  else
    StretchesIn(static_cast<const char16_t*>(All.Data), First, Last, VisitStretch, Visit);
}

template <typename Unit, typename Visitor>
void TTextLines::LinesEndedIn(const Unit*& LineStart, const Unit* Stop, const Unit* End,
                              std::size_t& Index, std::size_t Last, Visitor& Visit) {
  const TTextForm Form = sizeof(Unit) == 1 ? TTextForm::Utf8 : TTextForm::Utf16;
  const Unit* Skip = nullptr;  // the LF of a CR LF pair, already passed
  UnitScan::ForEachMatch(
      LineStart, Stop,
      [&](const Unit* Break) {
        if (Break == Skip) return true;
        Visit(Index, TTextView{LineStart, static_cast<std::size_t>(Break - LineStart), Form});
        if (*Break == Unit('\r') && Break + 1 != End && Break[1] == Unit('\n')) Skip = ++Break;
        LineStart = Break + 1;
        return ++Index < Last;
      },
      Unit('\n'), Unit('\r'));
}

template <typename Unit, typename StretchVisitor, typename Visitor>
void TTextLines::StretchesIn(const Unit* Begin, std::size_t First, std::size_t Last,
                             StretchVisitor& VisitStretch, Visitor& Visit) const {
  const TTextForm Form = sizeof(Unit) == 1 ? TTextForm::Utf8 : TTextForm::Utf16;
  const Unit* const End = Begin + Text.Units();
  const Unit* LineStart = Begin + Start(First);
  std::size_t Index = First;
  while (Index < Last && LineStart != End) {
    // The stretch ends just after the last break within StretchUnits units, or at the end of
    // the first line when that is longer.
    const Unit* const Limit =
        LineStart + std::min(StretchUnits, static_cast<std::size_t>(End - LineStart));
    const Unit* Stretch = Limit;
    while (Stretch != LineStart && Stretch[-1] != Unit('\n') && Stretch[-1] != Unit('\r'))
      --Stretch;
    if (Stretch != LineStart) {
      if (Stretch[-1] == Unit('\r') && Stretch != End && *Stretch == Unit('\n')) ++Stretch;
      Index += VisitStretch(
          Index, TTextView{LineStart, static_cast<std::size_t>(Stretch - LineStart), Form},
          Last - Index);
      LineStart = Stretch;
      continue;
    }
    // A line longer than a stretch, or the last line, which has no break: alone.
    const Unit* const Break = LineEnd(Begin, Index, LineStart);
    Visit(Index, TTextView{LineStart, static_cast<std::size_t>(Break - LineStart), Form});
    if (Break == End) return;
    LineStart =
        Break + (*Break == Unit('\r') && Break + 1 != End && Break[1] == Unit('\n') ? 2 : 1);
    ++Index;
  }
}

template <typename Unit>
const Unit* TTextLines::LineEnd(const Unit* Begin, std::size_t Index,
                                const Unit* LineStart) const noexcept {
  const Unit* const End = Begin + Text.Units();
  const Unit* const Near =
      LineStart + std::min(StretchUnits, static_cast<std::size_t>(End - LineStart));
  const Unit* Found = nullptr;
  UnitScan::ForEachMatch(
      LineStart, Near,
      [&](const Unit* Break) {
        Found = Break;
        return false;
      },
      Unit('\n'), Unit('\r'));
  if (Found) return Found;
  if (Near == End) return End;
  // Just before where the next line starts, or before the break that ends the text.
  const Unit* Next = Index + 1 < Lines ? Begin + Start(Index + 1) : End;
  if (Next == End && End[-1] != Unit('\n') && End[-1] != Unit('\r')) return End;
  --Next;
  if (*Next == Unit('\n') && Next - 1 >= LineStart && Next[-1] == Unit('\r')) --Next;
  return Next;
}

template <typename Unit, typename Visitor>
void TTextLines::LinesIn(const Unit* Begin, std::size_t First, std::size_t Last,
                         Visitor& Visit) const {
  const TTextForm Form = sizeof(Unit) == 1 ? TTextForm::Utf8 : TTextForm::Utf16;
  const Unit* const End = Begin + Text.Units();
  const Unit* LineStart = Begin + Start(First);
  std::size_t Index = First;
  LinesEndedIn(LineStart, End, End, Index, Last, Visit);
  // The last line, when it has no break of its own.
  if (Index < Last)
    Visit(Index, TTextView{LineStart, static_cast<std::size_t>(End - LineStart), Form});
}
