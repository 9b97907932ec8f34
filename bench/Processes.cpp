/*
 * RunProgram starts a program through QProcess and blocks until it exits, appending its stderr to
 * the log and keeping its stdout and elapsed time. TChildSpawner::Run builds the "--child NAME
 * --runs N" command line for the benchmark's own executable. A nonzero status becomes Problem.
 */
#include "bench/Processes.h"

#include <QElapsedTimer>
#include <QProcess>

TFinished RunProgram(const QString& Program, const QStringList& Arguments,
                     const QString& ErrorLog) {
  TFinished Result;
  QProcess Child;
  Child.setStandardErrorFile(ErrorLog, QIODevice::Append);
  QElapsedTimer Clock;
  Clock.start();
  Child.start(Program, Arguments);
  // Waits with no time limit; it returns false when the program could not start, which leaves
  // Status at -1 and Seconds at 0.
  if (!Child.waitForFinished(-1)) return Result;
  Result.Seconds = static_cast<double>(Clock.nsecsElapsed()) * 1e-9;
  Result.Out = Child.readAllStandardOutput();
  // A program killed by a signal keeps Status -1.
  if (Child.exitStatus() == QProcess::NormalExit) Result.Status = Child.exitCode();
  return Result;
}

bool TChildSpawner::Run(const std::string& Name, int Repeats, QByteArray& Out,
                        std::string& Problem) const {
  const TFinished Child = RunProgram(
      Exe, {"--child", QString::fromStdString(Name), "--runs", QString::number(Repeats)}, Log);
  if (Child.Status != 0) {
    Problem = Name + " failed (see " + Log.toStdString() + ")";
    return false;
  }
  Out = Child.Out;
  return true;
}
