/*
 * Builds what a CSV load must produce and checks a grid against it, with no code shared with the
 * loader. Decode chooses an encoding from the bytes, SplitLines cuts the text into lines, and Load
 * turns those lines into the expected fields of each line. TGridSnapshot records a grid before a
 * load. CheckLoaded then compares the grid after the load with both the TLoad and that snapshot,
 * and returns the first difference as text. Nothing here keeps state between calls.
 */
#include "tests/support/CsvReference.h"

#include <QStringDecoder>
#include <algorithm>
#include <optional>

#include "toolkit/widgets/StringGrid.h"

namespace CsvReference {

namespace {

// The well-formed UTF-8 byte sequences, as the Unicode standard tabulates them: a lead byte
// range, then the allowed range of each following byte.
struct TUtf8Form {
  // Lead bytes from LeadLow to LeadHigh start a sequence of Length bytes, and Low[K] and High[K]
  // bound the sequence's byte K + 1.
  unsigned char LeadLow, LeadHigh;
  int Length;
  unsigned char Low[3], High[3];
};
// The lead ranges do not overlap, so at most one row matches a lead byte; a lead byte that no row
// covers makes the whole input invalid.
constexpr TUtf8Form Utf8Forms[] = {
    {0x00, 0x7F, 1, {}, {}},
    {0xC2, 0xDF, 2, {0x80}, {0xBF}},
    {0xE0, 0xE0, 3, {0xA0, 0x80}, {0xBF, 0xBF}},
    {0xE1, 0xEC, 3, {0x80, 0x80}, {0xBF, 0xBF}},
    {0xED, 0xED, 3, {0x80, 0x80}, {0x9F, 0xBF}},
    {0xEE, 0xEF, 3, {0x80, 0x80}, {0xBF, 0xBF}},
    {0xF0, 0xF0, 4, {0x90, 0x80, 0x80}, {0xBF, 0xBF, 0xBF}},
    {0xF1, 0xF3, 4, {0x80, 0x80, 0x80}, {0xBF, 0xBF, 0xBF}},
    {0xF4, 0xF4, 4, {0x80, 0x80, 0x80}, {0x8F, 0xBF, 0xBF}},
};

// The text of Bytes if all of it is well-formed UTF-8.
std::optional<QString> StrictUtf8(QByteArrayView Bytes) {
  QString Text;
  qsizetype I = 0;
  while (I < Bytes.size()) {
    const auto Lead = static_cast<unsigned char>(Bytes[I]);
    const TUtf8Form* Form = nullptr;
    for (const TUtf8Form& Candidate : Utf8Forms)
      if (Lead >= Candidate.LeadLow && Lead <= Candidate.LeadHigh) Form = &Candidate;
    // A lead byte in no form, or a sequence cut short by the end of Bytes, rejects everything: a
    // lone 0xE4 as the last byte leaves 1 byte where 3 are needed.
    if (!Form || Bytes.size() - I < Form->Length) return std::nullopt;
    // The lead keeps only its payload bits, and each following byte shifts in six more: 0xC3 0xA9
    // gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    char32_t Point = Form->Length == 1   ? Lead
                     : Form->Length == 2 ? Lead & 0x1F
                     : Form->Length == 3 ? Lead & 0x0F
                                         : Lead & 0x07;
    for (int K = 1; K < Form->Length; ++K) {
      const auto Next = static_cast<unsigned char>(Bytes[I + K]);
      // Each following byte is held to its own position's range, so the table alone decides
      // validity and no check on the finished code point is needed.
      if (Next < Form->Low[K - 1] || Next > Form->High[K - 1]) return std::nullopt;
      Point = (Point << 6) | (Next & 0x3F);
    }
    // QString holds UTF-16 units, so code points above U+FFFF, which only the 4-byte forms give,
    // go in as a surrogate pair.
    if (QChar::requiresSurrogates(Point)) {
      Text += QChar(QChar::highSurrogate(Point));
      Text += QChar(QChar::lowSurrogate(Point));
    } else {
      Text += QChar(static_cast<char16_t>(Point));
    }
    I += Form->Length;
  }
  return Text;
}

// Windows-1252 for 0x80 to 0x9F, from the code page's published table; the five bytes it
// leaves unassigned stand for the C1 controls of the same value. Every other byte is its own
// code point.
constexpr char16_t Windows1252[32] = {
    u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F',
    u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178'};

// Each byte maps to exactly one unit, so this decoding never fails and serves as the last resort
// of Decode.
QString FromWindows1252(QByteArrayView Bytes) {
  QString Text;
  for (const char Byte : Bytes) {
    const auto Value = static_cast<unsigned char>(Byte);
    Text += QChar(Value >= 0x80 && Value <= 0x9F ? Windows1252[Value - 0x80] : char16_t{Value});
  }
  return Text;
}

QString FromUtf16(QByteArrayView Bytes, bool BigEndian) {
  QString Text;
  // Units are taken two bytes at a time in the given byte order and appended as they are, so
  // surrogate pairs pass through without being checked.
  for (qsizetype I = 0; I + 1 < Bytes.size(); I += 2) {
    const auto First = static_cast<unsigned char>(Bytes[I]);
    const auto Second = static_cast<unsigned char>(Bytes[I + 1]);
    Text += QChar(BigEndian ? (First << 8) | Second : (Second << 8) | First);
  }
  // A dangling last byte of an odd count becomes a single U+FFFD.
  if (Bytes.size() % 2) Text += QChar(0xFFFD);
  return Text;
}

std::string Quoted(const QString& Text) {
  return "\"" + Text.toStdString() + "\"";
}

std::string At(int Col, int Row) {
  return "(" + std::to_string(Col) + ", " + std::to_string(Row) + ")";
}

}  // namespace

QString Decode(QByteArrayView Bytes) {
  // With the UTF-8 mark, the mark is dropped and invalid text is repaired instead of falling back
  // to Windows-1252.
  if (Bytes.startsWith("\xEF\xBB\xBF")) {
    const QByteArrayView Rest = Bytes.sliced(3);
    if (const auto Text = StrictUtf8(Rest)) return *Text;
    // Each byte of a broken sequence becomes U+FFFD, the way Qt's decoder repairs it.
    QStringDecoder Repair(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                    QStringDecoder::Flag::ConvertInitialBom);
    return Repair.decode(Rest);
  }
  // The mark itself is not part of the text in either byte order.
  if (Bytes.startsWith("\xFF\xFE")) return FromUtf16(Bytes.sliced(2), false);
  if (Bytes.startsWith("\xFE\xFF")) return FromUtf16(Bytes.sliced(2), true);
  // Without a mark, one bad byte anywhere sends the whole file to Windows-1252.
  if (const auto Text = StrictUtf8(Bytes)) return *Text;
  return FromWindows1252(Bytes);
}

// An empty line in the middle stays as an empty string, but a last line is added only when
// non-empty: a, CR LF, LF, b, LF gives "a", "", "b".
QStringList SplitLines(const QString& Whole) {
  const QString Text = Whole.left(Whole.indexOf(QChar(0)));  // all of it when there is no NUL
  QStringList Lines;
  QString Line;
  for (qsizetype I = 0; I < Text.size(); ++I) {
    if (Text[I] == u'\r' || Text[I] == u'\n') {
      Lines << Line;
      Line.clear();
      // CR LF counts as one break, so it leaves no empty line between the two characters.
      if (Text[I] == u'\r' && I + 1 < Text.size() && Text[I + 1] == u'\n') ++I;
    } else {
      Line += Text[I];
    }
  }
  if (!Line.isEmpty()) Lines << Line;
  return Lines;
}

// Line must index Fields. A column past the line's stored fields reads as empty, which is how
// trailing empty fields read back.
QString TLoad::Cell(int Col, int Line) const {
  const QStringList& Row = Fields[Line];
  return Col < Row.size() ? Row[Col] : QString();
}

TLoad Load(QByteArrayView Bytes) {
  const QStringList Lines = SplitLines(Decode(Bytes));
  TLoad Result;
  Result.LineCount = static_cast<int>(Lines.size());
  // With fewer than two lines there is no second line to count fields in; LineCount is still set.
  if (Lines.size() < 2) {
    Result.TooFewLines = true;
    return Result;
  }
  // The second line alone sets the field count: "a,b,c" there gives 3 for every line, however many
  // commas the other lines have.
  Result.ExpectedFields = static_cast<int>(Lines[1].count(u',')) + 1;
  for (const QString& Line : Lines) {
    QString Working = Line;
    // The added comma lets the loop take each field as the text before the next comma; a line
    // already ending in one, like "a,,", gets none.
    if (Working.isEmpty() || !Working.endsWith(u',')) Working += u',';
    // Quotes are deleted wherever they stand rather than treated as enclosing, so a comma between
    // quotes still splits.
    while (Working.contains(u'"'))
      Working.remove(Working.indexOf(u'"'), 1);
    QStringList Fields;
    // The working line ends in a comma until it is empty; from then on every field is empty.
    for (int K = 0; K < Result.ExpectedFields && !Working.isEmpty(); ++K) {
      const qsizetype Comma = Working.indexOf(u',');
      Fields << Working.left(Comma);
      // With 3 expected fields, "a,b,c,d" becomes "a,b,c,d," and yields a, b and c; the d is
      // dropped.
      Working.remove(0, Comma + 1);
    }
    // "a,," yields "a" and "" here and keeps only "a".
    while (!Fields.isEmpty() && Fields.last().isEmpty())
      Fields.removeLast();
    Result.Fields << Fields;
  }
  return Result;
}

// Widths covers every column of the grid. The cells cover Cols by Rows from (0, 0), whatever the
// grid's counts, so cell (Col, Row) sits at Row * Cols + Col.
TGridSnapshot TGridSnapshot::Take(const TStringGrid& Grid, int Cols, int Rows) {
  TGridSnapshot Shot;
  Shot.ColCount = Grid.ColCount();
  Shot.RowCount = Grid.RowCount();
  Shot.FixedCols = Grid.FixedCols();
  Shot.FixedRows = Grid.FixedRows();
  for (int Col = 0; Col < Grid.ColCount(); ++Col)
    Shot.Widths.push_back(Grid.ColWidths(Col));
  Shot.Cols = Cols;
  Shot.Rows = Rows;
  for (int Row = 0; Row < Rows; ++Row)
    for (int Col = 0; Col < Cols; ++Col)
      Shot.Cells.push_back(Grid.Cells(Col, Row));
  return Shot;
}

// The first line gives the counts and widths, then each snapshot row follows on its own line with
// its cells joined by |.
void PrintTo(const TGridSnapshot& Shot, std::ostream* Out) {
  *Out << Shot.ColCount << " x " << Shot.RowCount << ", fixed " << Shot.FixedCols << " x "
       << Shot.FixedRows << ", widths";
  for (const int Width : Shot.Widths)
    *Out << ' ' << Width;
  for (int Row = 0; Row < Shot.Rows; ++Row) {
    *Out << "\n  ";
    for (int Col = 0; Col < Shot.Cols; ++Col)
      *Out << (Col ? "|" : "")
           << Shot.Cells[static_cast<std::size_t>(Row * Shot.Cols + Col)].toStdString();
  }
}

std::string CheckLoaded(const TStringGrid& Grid, const TLoad& Expected,
                        const TGridSnapshot& Before) {
  // Checks run in a fixed order, and the first one that fails is returned.
  if (Expected.TooFewLines) return "the load succeeded on a file of fewer than two lines";
  // A successful load gives 30 columns and one row more than the file has lines; row 0 holds no
  // line.
  if (Grid.ColCount() != 30) return "ColCount is " + std::to_string(Grid.ColCount());
  if (Grid.RowCount() != Expected.LineCount + 1)
    return "RowCount is " + std::to_string(Grid.RowCount()) + " for " +
           std::to_string(Expected.LineCount) + " lines";
  if (Grid.FixedCols() != 0) return "FixedCols is " + std::to_string(Grid.FixedCols());
  // Fixed rows are kept but cut to RowCount - 1: 3 fixed rows before a 2-line load, which leaves 3
  // rows, must become 2.
  if (Grid.FixedRows() != std::min(Before.FixedRows, Grid.RowCount() - 1))
    return "FixedRows changed to " + std::to_string(Grid.FixedRows());
  for (int Col = 0; Col < 30; ++Col) {
    // With 5 columns before, columns 0 to 4 keep their old widths and columns 5 to 29 must be at
    // DefaultColWidth.
    const int Width = Col < Before.ColCount ? Before.Widths[static_cast<std::size_t>(Col)]
                                            : Grid.DefaultColWidth();
    if (Grid.ColWidths(Col) != Width)
      return "column " + std::to_string(Col) + " is " + std::to_string(Grid.ColWidths(Col)) +
             " wide, should be " + std::to_string(Width);
  }
  // Past the written block, far enough to take in every earlier cell of the snapshot.
  const int Cols = std::max({Expected.ExpectedFields, Before.Cols, 30}) + 2;
  // With 4 fields and 10 snapshot columns, 32 columns are scanned, because 30 also takes part in
  // the maximum.
  const int Rows = std::max(Expected.LineCount + 1, Before.Rows) + 2;
  for (int Row = 0; Row < Rows; ++Row) {
    // Line j lands in row j + 1, so row 0 and every row after the last line must stay empty.
    const bool Written = Row >= 1 && Row <= Expected.LineCount;
    for (int Col = 0; Col < Cols; ++Col) {
      const QString Cell = Grid.Cells(Col, Row);
      // Inside the written block each cell must equal its expected field, and none may hold a
      // quote, CR, LF or NUL, since the rules remove or split on all four.
      if (Written && Col < Expected.ExpectedFields) {
        for (const QChar Banned : {u'"', u'\r', u'\n', u'\0'})
          if (Cell.contains(Banned))
            return "cell " + At(Col, Row) + " holds U+" + std::to_string(Banned.unicode());
        const QString Field = Expected.Cell(Col, Row - 1);
        if (Cell != Field)
          return "cell " + At(Col, Row) + " is " + Quoted(Cell) + ", should be " + Quoted(Field);
      } else if (!Cell.isEmpty()) {
        return "cell " + At(Col, Row) + " outside the written block is " + Quoted(Cell);
      }
    }
  }
  // Empty text means the grid matches the rules.
  return {};
}

}  // namespace CsvReference
