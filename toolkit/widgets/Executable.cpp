#include "toolkit/widgets/Executable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// argv[0] as the full path of the program: taken as it is when it names a folder, otherwise
// looked up on the search path as the shell did.
QString ProgramPath(const char* Arg) {
  const QString Name = QDir::fromNativeSeparators(QString::fromLocal8Bit(Arg));
  const QString Found = Name.contains(u'/') ? Name : QStandardPaths::findExecutable(Name);
  if (Found.isEmpty()) return {};
  const QFileInfo Info(Found);
  const QString Canonical = Info.canonicalFilePath();
  return QDir::toNativeSeparators(Canonical.isEmpty() ? Info.absoluteFilePath() : Canonical);
}

}  // namespace

void TExecutable::TakeProgramArgument(const char* Arg) {
  StartPath = ProgramPath(Arg);
}

QString TExecutable::ExeName() const {
  // Once Qt runs it asks the system, which is right even when argv[0] is not.
  // In the system's own form: backslashes on Windows.
  if (QCoreApplication::instance())
    return QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
  return StartPath;
}

QString TExecutable::TitleOf(const QString& ExeName) {
  const QString Name = QFileInfo(ExeName).fileName();
  const QString Stem = Name.left(Name.indexOf(u'.'));
  return Stem.left(1) + Stem.mid(1).toLower();
}
