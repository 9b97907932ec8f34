#include "toolkit/widgets/Executable.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <string>

#include "toolkit/text/SystemPath.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

// argv[0] as the full path of the program: taken as it is when it names a folder, otherwise
// looked up on the search path as the shell did.
QString ProgramPath(const char* Arg) {
  const QString Name = QDir::fromNativeSeparators(PathFromSystem(Arg));
  const QString Found = Name.contains(u'/') ? Name : QStandardPaths::findExecutable(Name);
  if (Found.isEmpty()) return {};
  const QFileInfo Info(Found);
  const QString Canonical = Info.canonicalFilePath();
  return QDir::toNativeSeparators(Canonical.isEmpty() ? Info.absoluteFilePath() : Canonical);
}

// The executable's path as the system tells it, or empty text when it cannot.
QString SystemExePath() {
#if defined(_WIN32)
  std::wstring Buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD Length =
        GetModuleFileNameW(nullptr, Buffer.data(), static_cast<DWORD>(Buffer.size()));
    if (Length == 0) return {};
    if (Length < Buffer.size()) return QString::fromWCharArray(Buffer.data(), Length);
    Buffer.resize(Buffer.size() * 2);
  }
#else
  // The link names the file itself, in the bytes its folders' names hold; Qt's own answer
  // passes through the locale's text and loses bytes that are not UTF-8.
  std::string Buffer(256, '\0');
  for (;;) {
    const ssize_t Length = readlink("/proc/self/exe", Buffer.data(), Buffer.size());
    if (Length < 0) return {};
    if (static_cast<std::size_t>(Length) < Buffer.size())
      return PathFromSystem(QByteArrayView(Buffer.data(), Length));
    Buffer.resize(Buffer.size() * 2);
  }
#endif
}

}  // namespace

void TExecutable::TakeProgramArgument(const char* Arg) {
  StartPath = ProgramPath(Arg);
}

const QString& TExecutable::ExeName() const {
  if (Path.isEmpty()) {
    Path = SystemExePath();
    if (Path.isEmpty()) Path = StartPath;
  }
  return Path;
}

const QString& TExecutable::Title() const {
  if (Name.isEmpty()) Name = TitleOf(ExeName());
  return Name;
}

QString TExecutable::TitleOf(const QString& ExeName) {
  const QString Name = PathToShow(QFileInfo(ExeName).fileName());
  const QString Stem = Name.left(Name.indexOf(u'.'));
  return Stem.left(1) + Stem.mid(1).toLower();
}
