#include "toolkit/text/Errors.h"

namespace {

QString TrimCause(QString Cause) {
  qsizetype End = Cause.size();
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
    : EToolkitError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, TrimCause(Cause))) {
}

EListIndexError::EListIndexError(qsizetype Index)
    : EToolkitError(QStringLiteral("List index out of bounds (%1)").arg(Index)) {}
