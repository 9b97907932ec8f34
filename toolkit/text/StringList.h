#pragma once

#include <QString>

#include "toolkit/text/TextLines.h"

// A list of text lines read from a file.
class TStringList {
 public:
  // Replaces the lines with those of FileName: read whole, decoded by its byte-order mark and
  // split into lines (see TTextLines). Throws EFileOpenError when the file cannot be opened or
  // read, std::bad_alloc when it does not fit in memory; the list is unchanged then.
  void LoadFromFile(const QString& FileName);

  int Count() const noexcept { return static_cast<int>(Text.Count()); }
  // Line Index. Throws EListIndexError("List index out of bounds (Index)") outside [0, Count).
  QString Strings(int Index) const { return Line(Index).ToString(); }
  // Line Index in its stored form, borrowed. Throws as Strings does.
  TTextView Line(int Index) const;
  // The lines in their stored form, for readers that work on them in place.
  TTextLines& Lines() noexcept { return Text; }

 private:
  TTextLines Text;
};
