/*
 * Turns one benchmark run's results into a plain-text report. PrintFigures walks the files in
 * order and hands each to PrintFile, which gets the pandas result only for the yardstick file. It
 * then prints pandas' own line and the view's figures. Every figure goes through Spread or Fixed,
 * which print "–" for a series with no runs. A ratio whose median is missing comes out as NaN and
 * prints as "–" too.
 */
#include "bench/Report.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace {

// Dividing by Mega turns bytes into MB, and 1 / Mega used as a Spread scale does the same.
constexpr double Mega = 1e6;

// The header's percentages divide by at least one letter, so a file with no letters shows 0 %
// rather than NaN. An unmeasured file stops after the header. A measured file with a problem still
// prints every row, under a CHECK FAILED line.
void PrintFile(const TFileResult& Result, const TPandasResult* Pandas, std::FILE* Out) {
  const TDataStats& Stats = Result.Stats;
  const double Size = static_cast<double>(Stats.Bytes);
  std::fprintf(Out,
               "\n== %s: %s, %.1f MB, %s lines, %.2f %% non-ASCII letters (%.3f %% beyond "
               "Latin-1)\n",
               Result.File.Label.c_str(), Result.File.Name.c_str(), Size / Mega,
               Grouped(Stats.Lines).c_str(),
               100.0 * static_cast<double>(Stats.NonAsciiLetters) /
                   static_cast<double>(std::max<std::uint64_t>(Stats.Letters, 1)),
               100.0 * static_cast<double>(Stats.BeyondLatin1) /
                   static_cast<double>(std::max<std::uint64_t>(Stats.Letters, 1)));
  if (!Result.Measured) {
    std::fprintf(Out, "   not measured: %s\n", Result.Problem.c_str());
    return;
  }
  if (!Result.Problem.empty()) std::fprintf(Out, "   CHECK FAILED: %s\n", Result.Problem.c_str());
  const double Press = Result.Press.Mid();
  // Stage (b) has no runs of its own: it is the median loader time less the median read time. For
  // example, 0.9 s less 0.3 s gives 0.6 s, and its kernel time is found the same way.
  const double Split = Result.Load.Mid() - Result.Read.Mid();
  // Row pads the label to 52 columns and the value to 28 so that rows line up; Note is empty
  // unless given.
  auto Row = [Out](const char* What, const std::string& Value, const std::string& Note = {}) {
    std::fprintf(Out, "   %-52s %-28s %s\n", What, Value.c_str(), Note.c_str());
  };
  Row("press: handler + repaint, median (min–max)", Spread(Result.Press, 1, 3, " s"),
      Fixed(Size / Mega / Press, 0) + " MB/s");
  Row("  of which the handler", Spread(Result.Handler, 1, 3, " s"));
  Row("  of which the repaint after it", Spread(Result.Paint, 1000, 1, " ms"));
  Row("  CPU in the process / in the kernel",
      Fixed(Result.PressUser.Mid(), 3) + " s / " + Fixed(Result.PressSystem.Mid(), 3) + " s",
      Fixed(Result.PressFaults.Mid(), 0) + " page faults");
  Row("stages, each timed in processes of their own:", "");
  Row("  (a) read, decode, split lines (LoadFromFile)", Spread(Result.Read, 1, 3, " s"),
      Fixed(Size / Mega / Result.Read.Mid(), 0) + " MB/s; kernel " +
          Fixed(Result.ReadSystem.Mid(), 3) + " s");
  Row("  (b) split fields and store (loader minus (a))", Fixed(Split, 3) + " s",
      "kernel " + Fixed(Result.LoadSystem.Mid() - Result.ReadSystem.Mid(), 3) + " s; loader " +
          Spread(Result.Load, 1, 3, " s"));
  Row("  (c) column fitting, 11 columns", Spread(Result.Fit, 1, 3, " s"),
      "kernel " + Fixed(Result.FitSystem.Mid(), 3) + " s");
  // Stage (d) adds the medians of the publish and repaint series and scales seconds to ms, so
  // 0.004 s plus 0.0021 s prints as "6.1 ms".
  Row("  (d) 11 columns, fixed row, view update, repaint",
      Fixed((Result.Publish.Mid() + Result.StagePaint.Mid()) * 1000, 1) + " ms",
      "repaint " + Spread(Result.StagePaint, 1000, 1, " ms"));
  Row("  sum of the stages", Spread(Result.StageTotal, 1, 3, " s"));
  Row("wc -l on the same file", Spread(Result.Wc, 1000, 1, " ms"));
  Row("press / wc -l", Fixed(Press / Result.Wc.Mid(), 1) + " ×");
  Row("read into fresh memory of one's own (floor)", Spread(Result.Floor, 1000, 1, " ms"));
  Row("press / read floor", Fixed(Press / Result.Floor.Mid(), 2) + " ×");
  if (Pandas && Pandas->Measured)
    Row("press / pandas read_csv", Fixed(Press / Pandas->Read.Mid(), 3) + " ×",
        "pandas " + Spread(Pandas->Read, 1, 3, " s"));
  // The note compares the median peak RSS with the file size, so 250 MB on a 100 MB file gives
  // "2.50 × the file".
  Row("peak RSS of the press process", Spread(Result.PeakRss, 1 / Mega, 0, " MB"),
      Fixed(Result.PeakRss.Mid() / Size, 2) + " × the file");
}

void PrintView(const TViewResult& View, std::FILE* Out) {
  if (!View.Measured) {
    std::fprintf(Out, "\nview: %s\n", View.Problem.c_str());
    return;
  }
  std::fprintf(Out, "\n== View on a grid of %s rows (%s)\n",
               Grouped(static_cast<std::uint64_t>(View.Rows)).c_str(), View.File.Label.c_str());
  std::fprintf(Out, "   %-52s %s%s\n", "scroll to the last row (scroll bar + repaint)",
               Spread(View.Scroll, 1000, 2, " ms").c_str(),
               View.ScrollOk ? "" : "  LAST ROW NOT IN VIEW");
  std::fprintf(Out, "   %-52s %s%s\n", "Ctrl+End to the last cell + repaint",
               Spread(View.CtrlEnd, 1000, 2, " ms").c_str(),
               View.CtrlEndOk ? "" : "  LAST ROW NOT IN VIEW");
  std::fprintf(Out, "   %-52s %s%s\n", "drag a column border (mouse events) + repaint",
               Spread(View.Drag, 1000, 2, " ms").c_str(),
               View.DragOk ? "" : "  COLUMN DID NOT FOLLOW THE DRAG");
}

}  // namespace

std::string Fixed(double Value, int Digits) {
  if (std::isnan(Value)) return "–";
  char Text[64];
  std::snprintf(Text, sizeof Text, "%.*f", Digits, Value);
  return Text;
}

// Picks the decimals by magnitude: 12.34 gives "12.3", 1.714 gives "1.71" and 0.1873 gives
// "0.187".
std::string ThreeDigits(double Seconds) {
  return Fixed(Seconds, Seconds >= 10 ? 1 : Seconds >= 1 ? 2 : 3);
}

// One run prints only its value; several runs add the range. Runs 1.2, 1.0 and 1.5 with Scale 1,
// Digits 1 and " s" give "1.2 s  (1.0–1.5)".
std::string Spread(const TSeries& Series, double Scale, int Digits, const char* Unit) {
  if (Series.Empty()) return "–";
  std::string Text = Fixed(Series.Mid() * Scale, Digits) + Unit;
  if (Series.Values.size() > 1)
    Text += "  (" + Fixed(Series.Low() * Scale, Digits) + "–" +
            Fixed(Series.High() * Scale, Digits) + ")";
  return Text;
}

std::string Grouped(std::uint64_t Value) {
  const std::string Digits = std::to_string(Value);
  std::string Text;
  for (std::size_t I = 0; I < Digits.size(); ++I) {
    // A comma goes before each digit whose remaining count is a multiple of three. The 7 digits of
    // 1234567 get commas before index 1 (6 left) and index 4 (3 left), giving "1,234,567".
    if (I > 0 && (Digits.size() - I) % 3 == 0) Text += ',';
    Text += Digits[I];
  }
  return Text;
}

std::string Today() {
  const std::time_t Now = std::time(nullptr);
  char Text[32];
  std::strftime(Text, sizeof Text, "%Y-%m-%d %H:%M", std::localtime(&Now));
  return Text;
}

void PrintFigures(const TBenchResults& Results, std::FILE* Out) {
  for (const TFileResult& Result : Results.Files)
    PrintFile(Result, Result.File.Name == YardstickFile ? &Results.Pandas : nullptr, Out);
  const TPandasResult& Pandas = Results.Pandas;
  if (!Pandas.Measured)
    std::fprintf(Out, "\npandas: %s\n", Pandas.Note.c_str());
  else
    std::fprintf(Out, "\npandas read_csv on the 100 MB file: %s, peak RSS %.0f MB\n",
                 Spread(Pandas.Read, 1, 3, " s").c_str(), Pandas.PeakRss / Mega);
  PrintView(Results.View, Out);
}
