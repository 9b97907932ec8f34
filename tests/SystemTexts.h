#pragma once

#include <QString>

#if defined(_WIN32)
#include <windows.h>

#include <iterator>
#endif

// Texts that differ between systems, as the program shows them.

#if defined(_WIN32)
// The system's text for error Code, as a file error quotes it: without its closing full stop
// and line break.
inline QString SystemText(DWORD Code) {
  wchar_t Text[512] = {};
  const DWORD Length =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, Code, 0,
                     Text, static_cast<DWORD>(std::size(Text)), nullptr);
  QString Message = QString::fromWCharArray(Text, static_cast<qsizetype>(Length));
  while (Message.endsWith(u'\n') || Message.endsWith(u'\r') || Message.endsWith(u'.'))
    Message.chop(1);
  return Message;
}
#endif

// The system's text for a file that does not exist, as a file error quotes it.
inline QString MissingFileText() {
#if defined(_WIN32)
  return SystemText(ERROR_FILE_NOT_FOUND);
#else
  return QStringLiteral("No such file or directory");
#endif
}

// The system's text for opening a folder as a file, as a file error quotes it: Windows refuses
// the access itself.
inline QString FolderText() {
#if defined(_WIN32)
  return SystemText(ERROR_ACCESS_DENIED);
#else
  return QStringLiteral("Is a directory");
#endif
}

// The file name of the program built as Name.
inline QString ProgramFileName(const QString& Name) {
#if defined(_WIN32)
  return Name + QStringLiteral(".exe");
#else
  return Name;
#endif
}
