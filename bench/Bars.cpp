#include "bench/Bars.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>

namespace {

constexpr double Mega = 1e6;

// What a bar is set on.
enum class TRatio {
  PressOverWc,       // the press against wc -l on the same file
  PressOverFloor,    // the press against reading the file into fresh memory of one's own
  PressOverPandas,   // the press against pandas' read_csv
  PressOverLfPress,  // the press against the press of the yardstick file
  RssAgainstSize,    // the press process's peak RSS against Limit × the file's size + PlusMB
  ScrollTime,        // scrolling the view's grid to its last row
  CtrlEndTime,       // Ctrl+End on the view's grid
  DragTime,          // dragging a column border on the view's grid
};

// A figure that is shown for what it tells, without a bar.
constexpr double NoBar = std::numeric_limits<double>::quiet_NaN();

struct TBar {
  const char* FileName;  // the file whose figures are judged; the view's bars name ViewFile
  TRatio Ratio;
  double Limit;       // at most, for ratios; below, for times in milliseconds
  double PlusMB = 0;  // for the peak RSS, the allowance beyond Limit × the file's size
};

constexpr TBar Bars[] = {
    {"zelk-100mb-lf.csv", TRatio::PressOverFloor, 1.3},
    {"zelk-1gb-lf.csv", TRatio::PressOverFloor, 1.3},
    {"zelk-100mb-lf.csv", TRatio::PressOverWc, 12},
    {"zelk-100mb-crlf.csv", TRatio::PressOverLfPress, 1.5},
    {"zelk-100mb-utf16le.csv", TRatio::PressOverLfPress, 1.5},
    {"zelk-100mb-crlf.csv", TRatio::PressOverFloor, 2.5},
    {"zelk-100mb-utf16le.csv", TRatio::PressOverFloor, 2.5},
    {"zelk-100mb-4byte.csv", TRatio::PressOverFloor, 2.5},
    {"zelk-100mb-19byte.csv", TRatio::PressOverFloor, 2.5},
    {"zelk-100mb-empty.csv", TRatio::PressOverFloor, 2.5},
    {"zelk-100mb-1000fields.csv", TRatio::PressOverFloor, 2.5},
    {"zelk-100mb-longline.csv", TRatio::PressOverFloor, 2.5},
    {"zelk-100mb-greek-cyrillic.csv", TRatio::PressOverFloor, 2.5},
    {"zelk-100mb-cjk.csv", TRatio::PressOverFloor, 2.5},
    {"zelk-100mb-lf.csv", TRatio::PressOverPandas, NoBar},
    {"zelk-100mb-lf.csv", TRatio::RssAgainstSize, 1.3, 64},
    {"zelk-100mb-crlf.csv", TRatio::RssAgainstSize, 1.3, 64},
    {"zelk-100mb-utf16le.csv", TRatio::RssAgainstSize, 1.3, 64},
    {"zelk-100mb-4byte.csv", TRatio::RssAgainstSize, 1.3, 64},
    {"zelk-100mb-19byte.csv", TRatio::RssAgainstSize, 1.3, 64},
    {"zelk-100mb-empty.csv", TRatio::RssAgainstSize, 1.3, 64},
    {"zelk-100mb-1000fields.csv", TRatio::RssAgainstSize, 1.3, 64},
    {"zelk-100mb-longline.csv", TRatio::RssAgainstSize, 1.3, 64},
    {"zelk-100mb-greek-cyrillic.csv", TRatio::RssAgainstSize, 1.3, 64},
    {"zelk-100mb-cjk.csv", TRatio::RssAgainstSize, 1.3, 64},
    {"zelk-1gb-lf.csv", TRatio::RssAgainstSize, 1.3, 64},
    {"zelk-1gb-4byte.csv", TRatio::RssAgainstSize, 1.3, 64},
    {"zelk-1gb-19byte.csv", TRatio::RssAgainstSize, 1.3, 64},
    {"zelk-1gb-empty.csv", TRatio::RssAgainstSize, 1.3, 64},
    {ViewFile.data(), TRatio::ScrollTime, 50},
    {ViewFile.data(), TRatio::CtrlEndTime, 50},
    {ViewFile.data(), TRatio::DragTime, 50},
};

// One line of the table. Short is the bar as the table of shapes names it.
struct TBarLine {
  std::string File, What, Measured, Bar, Verdict, Short;
};

// The results of the file called Name, when it was measured and passed its checks.
const TFileResult* Find(const TBenchResults& Results, std::string_view Name) {
  for (const TFileResult& Result : Results.Files)
    if (Result.File.Name == Name && Result.Measured && Result.Problem.empty()) return &Result;
  return nullptr;
}

// The file as the tables name it, whether or not it was measured.
std::string LabelOf(std::string_view Name) {
  for (const TDataFile& File : BenchFiles())
    if (File.Name == Name) return File.Label;
  return std::string(Name);
}

std::string Verdict(double Value, double Limit, bool Strict) {
  if (std::isnan(Value)) return "not measured";
  if (std::isnan(Limit)) return "information";
  return (Strict ? Value < Limit : Value <= Limit) ? "pass" : "FAIL";
}

std::string Limit(const char* Relation, double Value, const char* Unit) {
  if (std::isnan(Value)) return "none";
  char Text[64];
  std::snprintf(Text, sizeof Text, "%s %g %s", Relation, Value, Unit);
  return Text;
}

// A bar on one file's figures: the value to 1 to 3 decimals, what it came from in parentheses.
TBarLine RatioLine(const TBar& Bar, const TBenchResults& Results) {
  const TFileResult* File = Find(Results, Bar.FileName);
  const double Press = File ? File->Press.Mid() : NAN;
  TBarLine Line{LabelOf(Bar.FileName), "", "", Limit("≤", Bar.Limit, "×"), "", ""};
  double Value = NAN, Judged = Bar.Limit;
  switch (Bar.Ratio) {
    case TRatio::PressOverWc: {
      Value = File ? Press / File->Wc.Mid() : NAN;
      const double Rate = File ? static_cast<double>(File->Stats.Bytes) / Mega / Press : NAN;
      Line.What = "press / wc -l";
      Line.Measured = Fixed(Value, 1) + " × (" + ThreeDigits(Press) + " s, " + Fixed(Rate, 0) +
                      " MB/s; wc -l " + Fixed(File ? File->Wc.Mid() * 1000 : NAN, 1) + " ms)";
      Line.Short = "press " + Line.Bar + " wc -l";
      break;
    }
    case TRatio::PressOverFloor: {
      Value = File ? Press / File->Floor.Mid() : NAN;
      Line.What = "press / read floor";
      Line.Measured = Fixed(Value, 2) + " × (" + ThreeDigits(Press) + " s; floor " +
                      ThreeDigits(File ? File->Floor.Mid() : NAN) + " s)";
      Line.Short = "press " + Line.Bar + " floor";
      break;
    }
    case TRatio::PressOverPandas: {
      const TPandasResult& Pandas = Results.Pandas;
      Value = Pandas.Measured ? Press / Pandas.Read.Mid() : NAN;
      Line.What = "press / pandas read_csv";
      Line.Measured = Fixed(Value, 3) + " × (pandas " + ThreeDigits(Pandas.Read.Mid()) + " s)";
      Line.Short = "press / pandas (information)";
      if (!Pandas.Measured) Line.Verdict = Pandas.Note;
      break;
    }
    case TRatio::PressOverLfPress: {
      const TFileResult* Yardstick = Find(Results, YardstickFile);
      Value = Press / (Yardstick ? Yardstick->Press.Mid() : NAN);
      Line.What = "press / LF press";
      Line.Measured = Fixed(Value, 2) + " × (" + ThreeDigits(Press) + " s)";
      Line.Short = "press " + Line.Bar + " LF press";
      break;
    }
    case TRatio::RssAgainstSize: {
      // Judged in bytes: the limit differs from file to file, so the table shows it in MB.
      const double Size = File ? static_cast<double>(File->Stats.Bytes) : NAN;
      Value = File ? File->PeakRss.Mid() : NAN;
      Judged = Bar.Limit * Size + Bar.PlusMB * Mega;
      Line.What =
          "peak RSS (≤ " + Fixed(Bar.Limit, 1) + " × size + " + Fixed(Bar.PlusMB, 0) + " MB)";
      Line.Measured = Fixed(Value / Mega, 0) + " MB, " + Fixed(Value / Size, 2) + " × the file (" +
                      Fixed(Size / Mega, 0) + " MB)";
      Line.Bar = "≤ " + Fixed(Judged / Mega, 0) + " MB";
      Line.Short = "RSS " + Line.Bar;
      break;
    }
    default:
      break;
  }
  if (Line.Verdict.empty()) Line.Verdict = Verdict(Value, Judged, false);
  return Line;
}

// A time bar on the view's grid, in milliseconds; a round that did not end as it should
// leaves it unmeasured.
TBarLine TimeLine(const TBar& Bar, const TViewResult& View) {
  const TSeries* Times = nullptr;
  bool Ok = false;
  std::string What, Short;
  switch (Bar.Ratio) {
    case TRatio::ScrollTime:
      Times = &View.Scroll, Ok = View.ScrollOk, What = "scroll to the last row", Short = "scroll";
      break;
    case TRatio::CtrlEndTime:
      Times = &View.CtrlEnd, Ok = View.CtrlEndOk, What = "Ctrl+End to the last row",
      Short = "Ctrl+End";
      break;
    default:
      Times = &View.Drag, Ok = View.DragOk, What = "drag a column border (real mouse drag)",
      Short = "drag";
      break;
  }
  const std::string Grid = View.Measured ? Grouped(static_cast<std::uint64_t>(View.Rows)) +
                                               "-row grid of " + LabelOf(Bar.FileName)
                                         : "grid of " + LabelOf(Bar.FileName);
  const double Value = View.Measured && Ok ? Times->Mid() * 1000 : NAN;
  const std::string Within = Limit("<", Bar.Limit, "ms");
  return {Grid,
          What,
          Fixed(Value, 1) + " ms",
          Within,
          Verdict(Value, Bar.Limit, true),
          Short + " " + Within};
}

TBarLine LineOf(const TBar& Bar, const TBenchResults& Results) {
  switch (Bar.Ratio) {
    case TRatio::ScrollTime:
    case TRatio::CtrlEndTime:
    case TRatio::DragTime:
      return TimeLine(Bar, Results.View);
    default:
      return RatioLine(Bar, Results);
  }
}

}  // namespace

std::string BarTable(const TBenchResults& Results) {
  std::ostringstream Table;
  Table << "| file | what | measured | bar | result |\n|---|---|---|---|---|\n";
  for (const TBar& Bar : Bars) {
    const TBarLine Line = LineOf(Bar, Results);
    Table << "| " << Line.File << " | " << Line.What << " | " << Line.Measured << " | " << Line.Bar
          << " | " << Line.Verdict << " |\n";
  }
  return Table.str();
}

std::string ShapeTable(const TBenchResults& Results) {
  std::ostringstream Table;
  Table << "| shape | size | lines | press / wc -l | press / read floor | peak RSS / file | bar |\n"
           "|---|---|---|---|---|---|---|\n";
  for (const TFileResult& Result : Results.Files) {
    const double Size = static_cast<double>(Result.Stats.Bytes);
    const bool Sound = Result.Measured && Result.Problem.empty();
    const double Press = Sound ? Result.Press.Mid() : NAN;
    const double Rss = Sound ? Result.PeakRss.Mid() : NAN;
    std::string Verdicts;
    for (const TBar& Bar : Bars) {
      if (Bar.FileName != Result.File.Name || Bar.Ratio == TRatio::PressOverPandas) continue;
      const TBarLine Line = LineOf(Bar, Results);
      Verdicts += (Verdicts.empty() ? "" : "; ") + Line.Short + ": " + Line.Verdict;
    }
    if (!Sound) Verdicts = Result.Problem.empty() ? std::string("not measured") : Result.Problem;
    Table << "| " << Result.File.Kind << " | " << Fixed(Size / Mega, 1) << " MB | "
          << Grouped(Result.Stats.Lines) << " | " << Fixed(Press / Result.Wc.Mid(), 1) << " × ("
          << ThreeDigits(Press) << " s) | " << Fixed(Press / Result.Floor.Mid(), 2) << " × ("
          << ThreeDigits(Result.Floor.Mid()) << " s) | " << Fixed(Rss / Size, 2) << " × ("
          << Fixed(Rss / Mega, 0) << " MB) | " << (Verdicts.empty() ? "–" : Verdicts) << " |\n";
  }
  return Table.str();
}
