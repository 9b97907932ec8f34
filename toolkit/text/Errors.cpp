/*
 * Builds the toolkit's error messages, each kept both as a string and as UTF-8 for what(); a
 * system cause is trimmed and a limit is grouped by thousands.
 */
#include "toolkit/text/Errors.h"

#include "toolkit/text/SystemPath.h"

namespace {

QString TrimCause(QString Cause) {
  qsizetype End = Cause.size();
  // Trailing full stops, blanks and control characters go, so "Access denied.\r\n" becomes "Access
  // denied".
  while (End > 0) {
    const QChar Last = Cause.at(End - 1);
    if (Last == u'.' || Last.isSpace() || Last.category() == QChar::Other_Control)
      --End;
    else
      break;
  }
  Cause.truncate(End);
  return Cause;
}

}  // namespace

EToolkitError::EToolkitError(const QString& Message) : Text(Message), Utf8(Message.toUtf8()) {}

EFileOpenError::EFileOpenError(const QString& FileName, const QString& Cause)
    : EToolkitError(QStringLiteral("Cannot open file \"%1\". %2")
                        .arg(PathToShow(FileName), TrimCause(Cause))) {}

EListIndexError::EListIndexError(qsizetype Index)
    : EToolkitError(QStringLiteral("List index out of bounds (%1)").arg(Index)) {}

namespace {

QString Grouped(qsizetype Number) {
  QString Digits = QString::number(Number);
  // Commas go in from the right: for 1234567 one goes in at 4, then at 1, giving 1,234,567.
  for (qsizetype At = Digits.size() - 3; At > 0; At -= 3)
    Digits.insert(At, u',');
  return Digits;
}

}  // namespace

ELineLimitError::ELineLimitError(qsizetype Limit)
    : EToolkitError(QStringLiteral("Too many lines (more than %1)").arg(Grouped(Limit))) {}
