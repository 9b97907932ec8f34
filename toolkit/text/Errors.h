#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// Every error the toolkit raises. what() is the message in UTF-8; Message() is the same text
// as the toolkit's string type, for the error report.
class EToolkitError : public std::exception {
 public:
  explicit EToolkitError(const QString& Message);
  const char* what() const noexcept override { return Utf8.constData(); }
  const QString& Message() const noexcept { return Text; }

 private:
  QString Text;
  QByteArray Utf8;
};

// A file could not be opened or read: "Cannot open file "<path>". <cause>".
class EFileOpenError : public EToolkitError {
 public:
  // Cause is the system's description; trailing blanks, control characters and full stops are
  // removed from it.
  EFileOpenError(const QString& FileName, const QString& Cause);
};

// A string list was indexed outside its lines: "List index out of bounds (<index>)".
class EListIndexError : public EToolkitError {
 public:
  explicit EListIndexError(qsizetype Index);
};

// A text held more lines than can be read: "Too many lines (more than <limit>)", the limit
// written with a comma between each group of three digits.
class ELineLimitError : public EToolkitError {
 public:
  explicit ELineLimitError(qsizetype Limit);
};

// A grid member was given a value it cannot take (a negative index, a fixed count that is not
// below its count).
class EGridError : public EToolkitError {
 public:
  using EToolkitError::EToolkitError;
};

// A command was stopped because the user asked for something that ends it, such as closing its
// window. Not an error: nothing reports it.
class EStopped : public std::exception {
 public:
  const char* what() const noexcept override { return "Stopped"; }
};
