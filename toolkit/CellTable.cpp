/*
 * A cell's text is its piece with every deleted unit dropped.
 */
#include "toolkit/CellTable.h"

QString TCellTable::CellText(std::size_t Col, std::size_t Row) const {
  QString Text = Piece(Col, Row).ToString();
  Text.remove(QChar(DeletedUnit));
  return Text;
}
