/*
 * Serves a grid's cell text: cells in the Written map win over views from the shared loaded
 * source, which TextOf turns into a QString less the left-out unit. Finding a loaded cell means
 * splitting its row with RowCells. LoadedCell keeps split rows in a ring of RecentRows slots and
 * keeps rows that took at least LongRowUnits to split in a separate round-robin list, all under
 * RecentLock so that const reads from several threads share them. Every SetCell or Replace takes a
 * fresh version from one process-wide counter.
 */
#include "toolkit/widgets/CellStore.h"

#include <algorithm>

#include "toolkit/text/Errors.h"

namespace {

// Every store adds to this one total; relaxed ordering is enough, since no other data is published
// through it.
std::atomic<std::uint64_t> SplitUnits{0};

}  // namespace

std::uint64_t TCellStore::UnitsReadToSplit() noexcept {
  return SplitUnits.load(std::memory_order_relaxed);
}

TCellStore::TCellStore(std::shared_ptr<const TCellSource> Loaded, int FirstRow) noexcept
    : Source(std::move(Loaded)), SourceRow(FirstRow) {}

TCellStore::TCellStore(const TCellStore& Other)
    : Source(Other.Source), SourceRow(Other.SourceRow), Written(Other.Written) {}

void TCellStore::RefuseIndex(int Col, int Row) {
  throw EGridError(QStringLiteral("Grid index out of range (%1, %2)").arg(Col).arg(Row));
}

std::uint64_t TCellStore::NewVersion() noexcept {
  // One static counter serves every store, so versions are unique across them and start at 1:
  // fetch_add returns the old value.
  static std::atomic<std::uint64_t> Last{0};
  return Last.fetch_add(1, std::memory_order_relaxed) + 1;
}

const QString* TCellStore::WrittenCell(int Col, int Row) const {
  if (Col < 0 || Row < 0) RefuseIndex(Col, Row);
  // With nothing written, which is usual for a loaded grid, the hash lookup is skipped.
  if (Written.empty()) return nullptr;
  const auto Found = Written.find(Key(Col, Row));
  return Found != Written.end() ? &Found->second : nullptr;
}

TTextView TCellStore::LoadedCell(int Col, int Row) const noexcept {
  if (!Source || Row < SourceRow || Row >= SourceEnd()) return {};
  const auto SourceCol = static_cast<std::size_t>(Col);
  const auto SourceRowIndex = static_cast<std::size_t>(Row - SourceRow);
  // Columns at or past RecentCols are not kept; the source finds each such cell again on every
  // call.
  if (SourceCol >= RecentCols) return Source->Cell(SourceCol, SourceRowIndex);
  const std::lock_guard Guard(RecentLock);
  // Long rows are looked at first, since another row with the same slot in Recent may have
  // replaced a long row there.
  const auto KeptLong = std::find_if(Long.begin(), Long.end(),
                                     [Row](const TRecentRow& Kept) { return Kept.Row == Row; });
  if (KeptLong != Long.end())
    return SourceCol < KeptLong->Count ? KeptLong->Cells[SourceCol] : TTextView{};
  // Rows sharing a remainder share a slot: rows 5 and 69 both use slot 5, so reading them in turn
  // splits each row again.
  TRecentRow& Slot = Recent[static_cast<std::size_t>(Row % RecentRows)];
  if (Slot.Row != Row) {
    std::size_t Read = 0;
    Slot.Count = Source->RowCells(SourceRowIndex, Slot.Cells, Read);
    Slot.Row = Row;
    SplitUnits.fetch_add(Read, std::memory_order_relaxed);
    if (Read >= LongRowUnits) {
      // Copied whole, replacing the oldest long row in round-robin order.
      Long[NextLong] = Slot;
      NextLong = (NextLong + 1) % LongRows;
    }
  }
  return SourceCol < Slot.Count ? Slot.Cells[SourceCol] : TTextView{};
}

namespace {

QString TextOf(TTextView View, std::optional<char16_t> LeftOut) {
  QString Text = View.ToString();
  if (LeftOut) Text.remove(QChar(*LeftOut));
  return Text;
}

// The number of UTF-16 units in View's text less every unit equal to LeftOut, counted
// without building it.
std::size_t TextUnits(TTextView View, std::optional<char16_t> LeftOut) {
  std::size_t Units = 0;
  if (View.Form == TTextForm::Utf16) {
    Units = View.Units;
    if (LeftOut)
      Units -=
          static_cast<std::size_t>(std::count(View.Utf16().begin(), View.Utf16().end(), *LeftOut));
    return Units;
  }
  // Each character is a lead byte, which counts one unit; a four-byte one counts two. Only an
  // ASCII unit can be told by its byte; another left-out unit is counted, which errs long.
  const int Out = LeftOut && *LeftOut < 0x80 ? int{*LeftOut} : -1;
  for (const char Byte : View.Utf8()) {
    const auto Value = static_cast<unsigned char>(Byte);
    // For example, C3 A9 counts 1 unit (lead byte only), and F0 9F 98 80 counts 2, the lead byte
    // plus one for the surrogate pair.
    Units += (Value & 0xC0) != 0x80 && Value != Out ? 1 : 0;
    Units += Value >= 0xF0 ? 1 : 0;
  }
  return Units;
}

}  // namespace

QString TCellStore::Cell(int Col, int Row) const {
  if (const QString* Text = WrittenCell(Col, Row)) return *Text;
  return TextOf(LoadedCell(Col, Row), LeftOut());
}

QString TCellStore::CellPrefix(int Col, int Row, std::size_t Units) const {
  if (const QString* Text = WrittenCell(Col, Row))
    return TextOf(TTextView::Of(*Text).Prefix(Units), std::nullopt);
  return TextOf(LoadedCell(Col, Row).Prefix(Units), LeftOut());
}

std::optional<QString> TCellStore::CellUpTo(int Col, int Row, qsizetype Most) const {
  if (const QString* Text = WrittenCell(Col, Row))
    return Text->size() <= Most ? std::optional<QString>(*Text) : std::nullopt;
  const TTextView View = LoadedCell(Col, Row);
  // A negative Most acts as 0, so only a loaded cell whose view is empty is returned.
  const auto Limit = static_cast<std::size_t>(std::max<qsizetype>(Most, 0));
  // Any text has at most as many units as its view; only a longer view needs counting.
  if (View.Units > Limit && TextUnits(View, LeftOut()) > Limit) return std::nullopt;
  return TextOf(View, LeftOut());
}

void TCellStore::SetCell(int Col, int Row, const QString& Text) {
  if (Col < 0 || Row < 0) RefuseIndex(Col, Row);
  // Changes is set only once the insert succeeds, so a throw leaves the version as it was.
  Written.insert_or_assign(Key(Col, Row), Text);
  Changes = NewVersion();
}

void TCellStore::Replace(std::shared_ptr<const TCellSource> Loaded, int FirstRow) noexcept {
  Written.clear();
  {
    // Cached views point into the old source's text; marking every slot -1 makes the next read
    // split its row from the new source.
    const std::lock_guard Guard(RecentLock);
    for (TRecentRow& Slot : Recent)
      Slot.Row = -1;
    for (TRecentRow& Slot : Long)
      Slot.Row = -1;
  }
  Source = std::move(Loaded);
  SourceRow = FirstRow;
  Changes = NewVersion();
}
