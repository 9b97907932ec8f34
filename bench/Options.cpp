/*
 * Declares the benchmark's options on a QCommandLineParser and parses argv itself, since there is
 * no application object. It checks the command line for errors first, then handles --help, then
 * copies the values into Options. Anything not given keeps its TOptions default.
 */
#include "bench/Options.h"

#include <QCommandLineParser>
#include <QStringList>
#include <cstdio>

namespace {

const char* const About =
    "Generates its input once into the data folder (about 5 GB: files of several shapes at\n"
    "100 MB, some at 1 GB) and measures the Fill Grid command on it. Only the files chosen are\n"
    "generated. Each measurement runs N times (at least 3 for figures worth quoting) and the\n"
    "medians are reported.";

}  // namespace

std::optional<int> ReadCommandLine(int ArgCount, char** ArgValues, TOptions& Options) {
  QCommandLineParser Parser;
  Parser.setApplicationDescription(About);
  const QCommandLineOption Help({"h", "help"}, "Shows this help.");
  const QCommandLineOption Runs("runs", "Runs of each measurement (default 3).", "N");
  const QCommandLineOption Data("data", "The folder of the input files.", "FOLDER");
  const QCommandLineOption Only(
      "only", "Only the files whose name contains NAME-PART; may be given more than once.",
      "NAME-PART");
  const QCommandLineOption List("list", "Lists the files (those --only chooses) and ends.");
  const QCommandLineOption NoPandas("no-pandas", "Leaves out the comparison with pandas.");
  const QCommandLineOption NoView("no-view", "Leaves out scrolling and column dragging.");
  const QCommandLineOption Markdown("markdown", "Also writes the bar table to FILE as Markdown.",
                                    "FILE");
  const QCommandLineOption Child(
      "child",
      "Runs one measurement (press, stages, read or view) in this process, on zelk.csv beside "
      "the executable, and prints its figures; view takes N rounds.",
      "MEASUREMENT");
  Parser.addOptions({Help, Runs, Data, Only, List, NoPandas, NoView, Markdown, Child});

  QStringList Arguments;
  // The arguments are handed over as a list, since parse() without an application object has no
  // other way to get them.
  for (int Index = 0; Index < ArgCount; ++Index)
    Arguments << QString::fromLocal8Bit(ArgValues[Index]);
  // Without an application object the parser does not know the program's name.
  const QString HelpText =
      Parser.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("zelk_bench"));
  QString Wrong;
  // The checks go in order, and only the first error found is kept; each later check runs only
  // while Wrong is still empty.
  if (!Parser.parse(Arguments)) Wrong = Parser.errorText();
  if (Wrong.isEmpty() && !Parser.positionalArguments().isEmpty())
    Wrong = "Unexpected argument '" + Parser.positionalArguments().front() + "'.";
  if (Wrong.isEmpty() && Parser.isSet(Runs)) {
    bool Number = false;
    // toInt fails on "3x" or on an empty value, leaving Number false; "0" parses but is below 1.
    Options.Runs = Parser.value(Runs).toInt(&Number);
    if (!Number || Options.Runs < 1) Wrong = "--runs needs a whole number of at least 1.";
  }
  if (Wrong.isEmpty() && Parser.isSet(Child)) {
    // An unknown name gives an empty optional.
    Options.Child = MeasurementNamed(Parser.value(Child).toStdString());
    if (!Options.Child) Wrong = "No measurement called '" + Parser.value(Child) + "'.";
  }
  // A wrong command line wins over --help: "--help --runs 0" exits with 2.
  if (!Wrong.isEmpty()) {
    std::fprintf(stderr, "zelk_bench: %s See --help.\n", qPrintable(Wrong));
    return 2;
  }
  if (Parser.isSet(Help)) {
    std::fputs(qPrintable(HelpText), stdout);
    return 0;
  }
  // The default folder is replaced only when --data is given.
  if (Parser.isSet(Data)) Options.DataFolder = Parser.value(Data).toStdString();
  // Every --only adds one part; without any, the list stays empty.
  for (const QString& Part : Parser.values(Only))
    Options.Only.push_back(Part.toStdString());
  Options.List = Parser.isSet(List);
  // Empty when --markdown is not given.
  Options.Markdown = Parser.value(Markdown).toStdString();
  Options.Pandas = !Parser.isSet(NoPandas);
  Options.View = !Parser.isSet(NoView);
  return std::nullopt;
}
