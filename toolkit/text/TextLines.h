#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/text/TextBuffer.h"

// Decoded text split into lines at CR LF, a lone CR and a lone LF (LF CR is two breaks). The
// text ends at its first NUL; a break at its very end adds no empty line. Lines are kept as
// offsets into the one text buffer, never copied.
class TTextLines {
 public:
  TTextLines() = default;
  // Splits Text. Throws std::bad_alloc, also when there are more lines than a grid can hold.
  explicit TTextLines(TTextBuffer Text);

  std::size_t Count() const noexcept { return Starts.size(); }
  // Offset of line Index's first unit in the text.
  std::size_t Start(std::size_t Index) const noexcept { return Starts[Index]; }
  // Offset just past line Index's last unit (before its break).
  std::size_t End(std::size_t Index) const noexcept;
  TTextView Line(std::size_t Index) const noexcept {
    return Text.View(Start(Index), End(Index) - Start(Index));
  }
  TTextBuffer& Buffer() noexcept { return Text; }
  const TTextBuffer& Buffer() const noexcept { return Text; }

 private:
  template <typename Unit>
  void Split(const Unit* Begin, std::size_t Units);
  template <typename Unit>
  std::size_t EndIn(const Unit* Text, std::size_t Index) const noexcept;

  TTextBuffer Text;
  std::vector<std::uint64_t> Starts;
};

// Inline: asked for once a row whenever a row's cells are read.
inline std::size_t TTextLines::End(std::size_t Index) const noexcept {
  if (Text.Form() == TTextForm::Utf8)
    return EndIn(static_cast<const char*>(Text.View(0, 0).Data), Index);
  return EndIn(static_cast<const char16_t*>(Text.View(0, 0).Data), Index);
}

template <typename Unit>
inline std::size_t TTextLines::EndIn(const Unit* Begin, std::size_t Index) const noexcept {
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
