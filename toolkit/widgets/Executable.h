#pragma once

#include <QString>

// The running program's full path, and the application title derived from its file name.
class TExecutable {
 public:
  // Takes the program's path from Arg, the first of the process's arguments, for a system that
  // cannot tell it: as it is when it names a folder, otherwise looked up on the search path as
  // the shell did.
  void TakeProgramArgument(const char* Arg);

  // The full path of the running executable in the system's notation (backslashes on
  // Windows), as the system gives it, whatever its folders' names hold (see SystemPath.h).
  // Kept after the first call. Throws std::bad_alloc.
  const QString& ExeName() const;
  // The application's title: TitleOf(ExeName()). Kept after the first call. Throws
  // std::bad_alloc.
  const QString& Title() const;
  // The part of ExeName's file name before its first full stop, with its first character as
  // it is and the rest in lower case.
  static QString TitleOf(const QString& ExeName);

 private:
  QString StartPath;
  mutable QString Path, Name;
};
