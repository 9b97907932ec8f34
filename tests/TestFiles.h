#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <ostream>
#include <string>
#include <string_view>

// A scratch folder for the files a test writes; removed with the object.
class TScratchDir {
 public:
  // Writes Bytes to Name in the folder and returns its full path.
  QString Write(const QString& Name, std::string_view Bytes) const {
    const QString Path = Dir.filePath(Name);
    QFile File(Path);
    if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    File.write(Bytes.data(), static_cast<qint64>(Bytes.size()));
    return Path;
  }
  QString Path(const QString& Name) const { return Dir.filePath(Name); }

 private:
  QTemporaryDir Dir;
};

// Bytes of Text (ASCII or UTF-8 source text) as UTF-16 with the given byte order, mark first.
inline std::string Utf16Bytes(const QString& Text, bool BigEndian) {
  std::string Bytes = BigEndian ? std::string("\xFE\xFF") : std::string("\xFF\xFE");
  for (const QChar Unit : Text) {
    const char High = static_cast<char>(Unit.unicode() >> 8);
    const char Low = static_cast<char>(Unit.unicode() & 0xFF);
    Bytes += BigEndian ? High : Low;
    Bytes += BigEndian ? Low : High;
  }
  return Bytes;
}

// Test output shows text as text, between quotes, rather than as bytes.
inline void PrintTo(const QString& Text, std::ostream* Out) {
  *Out << '"' << Text.toStdString() << '"';
}
