#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <string>
#include <utility>

#include "bench/Figures.h"

// A program that has run to its end.
struct TFinished {
  int Status = -1;     // exit code, or -1 when it could not start or died of a signal
  QByteArray Out;      // what it printed on stdout
  double Seconds = 0;  // from its start to its exit
};

// Runs Program (looked up in PATH when it has no slash) with Arguments, its stdout captured
// and its stderr appended to ErrorLog, and waits for its end. Needs a QCoreApplication.
TFinished RunProgram(const QString& Program, const QStringList& Arguments, const QString& ErrorLog);

// Spawns this benchmark's executable as the child that runs one measurement; see Child.h.
class TChildSpawner {
 public:
  TChildSpawner(QString Executable, QString ErrorLog)
      : Exe(std::move(Executable)), Log(std::move(ErrorLog)) {}

  // Where the children's stderr goes.
  const QString& ErrorLog() const noexcept { return Log; }
  // The benchmark's executable, which the data file is placed beside.
  const QString& Executable() const noexcept { return Exe; }

  // Runs the measurement whose figures TFigures holds, with Repeats rounds, and reads its
  // figures into Figures. Returns false, with Problem saying what failed, when the child
  // failed or its figures are not what TFigures lists.
  template <typename TFigures>
  bool Spawn(TFigures& Figures, int Repeats, std::string& Problem) const {
    const std::string Name(NameOf(TFigures::Measurement));
    QByteArray Out;
    if (!Run(Name, Repeats, Out, Problem)) return false;
    std::string Unread;
    if (ReadFigures(Out.toStdString(), Figures, Unread)) return true;
    Problem = Name + " gave " + Unread;
    return false;
  }

 private:
  bool Run(const std::string& Name, int Repeats, QByteArray& Out, std::string& Problem) const;

  QString Exe, Log;
};
