#include "toolkit/widgets/CellStore.h"

#include "toolkit/text/Errors.h"

void TCellStore::RefuseIndex(int Col, int Row) {
  throw EGridError(QStringLiteral("Grid index out of range (%1, %2)").arg(Col).arg(Row));
}

QString TCellStore::Cell(int Col, int Row) const {
  if (Col < 0 || Row < 0) RefuseIndex(Col, Row);
  if (!Written.empty()) {
    const auto Found = Written.find(Key(Col, Row));
    if (Found != Written.end()) return Found->second;
  }
  if (!Source || Row < SourceRow) return {};
  QString Text =
      Source->Cell(static_cast<std::size_t>(Col), static_cast<std::size_t>(Row - SourceRow))
          .ToString();
  if (const std::optional<char16_t> Unit = Source->LeftOut()) Text.remove(QChar(*Unit));
  return Text;
}

void TCellStore::SetCell(int Col, int Row, const QString& Text) {
  if (Col < 0 || Row < 0) RefuseIndex(Col, Row);
  Written.insert_or_assign(Key(Col, Row), Text);
  ++Changes;
}

void TCellStore::Replace(std::unique_ptr<const TCellSource> Loaded, int FirstRow) noexcept {
  Written.clear();
  Source = std::move(Loaded);
  SourceRow = FirstRow;
  ++Changes;
}
