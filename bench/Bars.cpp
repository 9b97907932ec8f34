#include "bench/Bars.h"

#include <cmath>
#include <cstdio>
#include <sstream>

namespace {

constexpr double Mega = 1e6;

// What a bar is set on.
enum class TRatio {
  PressOverWc,       // the press against wc -l on the same file
  PressOverPandas,   // the press against pandas' read_csv
  PressOverLfPress,  // the press against the press of the yardstick file
  RssOverSize,       // the press process's peak RSS against the file's size
  ScrollTime,        // scrolling the view's grid to its last row
  CtrlEndTime,       // Ctrl+End on the view's grid
  DragTime,          // dragging a column border on the view's grid
};

struct TBar {
  const char* Shown;     // the file as the table names it; none for the view's grid
  const char* FileName;  // the file whose figures are judged; none for the view's grid
  TRatio Ratio;
  double Limit;  // at most, for ratios; below, for times in milliseconds
};

constexpr TBar Bars[] = {
    {"100 MB, UTF-8, LF", "zelk-100mb-lf.csv", TRatio::PressOverWc, 15},
    {"100 MB, UTF-8, LF", "zelk-100mb-lf.csv", TRatio::PressOverPandas, 0.1},
    {"100 MB, UTF-8, CR LF", "zelk-100mb-crlf.csv", TRatio::PressOverLfPress, 1.5},
    {"100 MB, UTF-16 LE", "zelk-100mb-utf16le.csv", TRatio::PressOverLfPress, 1.5},
    {"1 GB, UTF-8, LF", "zelk-1gb-lf.csv", TRatio::PressOverWc, 15},
    {"1 GB, UTF-8, LF", "zelk-1gb-lf.csv", TRatio::RssOverSize, 2.5},
    {"100 MB, UTF-8, LF", "zelk-100mb-lf.csv", TRatio::RssOverSize, 2.5},
    {nullptr, nullptr, TRatio::ScrollTime, 50},
    {nullptr, nullptr, TRatio::CtrlEndTime, 50},
    {nullptr, nullptr, TRatio::DragTime, 50},
};

// One line of the table.
struct TBarLine {
  std::string File, What, Measured, Bar, Verdict;
};

// The results of the file called Name, when it was measured and passed its checks.
const TFileResult* Find(const TBenchResults& Results, std::string_view Name) {
  for (const TFileResult& Result : Results.Files)
    if (Result.File.Name == Name && Result.Measured && Result.Problem.empty()) return &Result;
  return nullptr;
}

std::string Verdict(double Value, double Limit, bool Strict) {
  if (std::isnan(Value)) return "not measured";
  return (Strict ? Value < Limit : Value <= Limit) ? "pass" : "FAIL";
}

std::string Limit(const char* Relation, double Value, const char* Unit) {
  char Text[64];
  std::snprintf(Text, sizeof Text, "%s %g %s", Relation, Value, Unit);
  return Text;
}

// A ratio bar on one file: the value to 1 to 3 decimals, what it came from in parentheses.
TBarLine RatioLine(const TBar& Bar, const TBenchResults& Results) {
  const TFileResult* File = Find(Results, Bar.FileName);
  const double Press = File ? File->Press.Mid() : NAN;
  TBarLine Line{Bar.Shown, "", "", Limit("≤", Bar.Limit, "×"), ""};
  double Value = NAN;
  switch (Bar.Ratio) {
    case TRatio::PressOverWc: {
      Value = File ? Press / File->Wc.Mid() : NAN;
      const double Rate = File ? static_cast<double>(File->Stats.Bytes) / Mega / Press : NAN;
      Line.What = "press / wc -l";
      Line.Measured =
          Fixed(Value, 1) + " × (" + ThreeDigits(Press) + " s, " + Fixed(Rate, 0) + " MB/s)";
      break;
    }
    case TRatio::PressOverPandas: {
      const TPandasResult& Pandas = Results.Pandas;
      Value = Pandas.Measured ? Press / Pandas.Read.Mid() : NAN;
      Line.What = "press / pandas read_csv";
      Line.Measured = Fixed(Value, 3) + " × (pandas " + ThreeDigits(Pandas.Read.Mid()) + " s)";
      if (!Pandas.Measured) Line.Verdict = Pandas.Note;
      break;
    }
    case TRatio::PressOverLfPress: {
      const TFileResult* Yardstick = Find(Results, YardstickFile);
      Value = Press / (Yardstick ? Yardstick->Press.Mid() : NAN);
      Line.What = "press / LF press";
      Line.Measured = Fixed(Value, 2) + " × (" + ThreeDigits(Press) + " s)";
      break;
    }
    case TRatio::RssOverSize: {
      const double Rss = File ? File->PeakRss.Mid() : NAN;
      Value = File ? Rss / static_cast<double>(File->Stats.Bytes) : NAN;
      Line.What = "peak RSS / file size";
      Line.Measured = Fixed(Value, 2) + " × (" + Fixed(Rss / Mega, 0) + " MB)";
      break;
    }
    default:
      break;
  }
  if (Line.Verdict.empty()) Line.Verdict = Verdict(Value, Bar.Limit, false);
  return Line;
}

// A time bar on the view's grid, in milliseconds; a round that did not end as it should
// leaves it unmeasured.
TBarLine TimeLine(const TBar& Bar, const TViewResult& View) {
  const TSeries* Times = nullptr;
  bool Ok = false;
  std::string What;
  switch (Bar.Ratio) {
    case TRatio::ScrollTime:
      Times = &View.Scroll, Ok = View.ScrollOk, What = "scroll to the last row";
      break;
    case TRatio::CtrlEndTime:
      Times = &View.CtrlEnd, Ok = View.CtrlEndOk, What = "Ctrl+End to the last row";
      break;
    default:
      Times = &View.Drag, Ok = View.DragOk, What = "drag a column border (real mouse drag)";
      break;
  }
  const std::string Grid =
      View.Measured ? Grouped(static_cast<std::uint64_t>(View.Rows)) + "-row grid" : "grid";
  const double Value = View.Measured && Ok ? Times->Mid() * 1000 : NAN;
  return {Grid, What, Fixed(Value, 1) + " ms", Limit("<", Bar.Limit, "ms"),
          Verdict(Value, Bar.Limit, true)};
}

}  // namespace

std::string BarTable(const TBenchResults& Results) {
  std::ostringstream Table;
  Table << "| file | what | measured | bar | result |\n|---|---|---|---|---|\n";
  for (const TBar& Bar : Bars) {
    const TBarLine Line = Bar.FileName ? RatioLine(Bar, Results) : TimeLine(Bar, Results.View);
    Table << "| " << Line.File << " | " << Line.What << " | " << Line.Measured << " | " << Line.Bar
          << " | " << Line.Verdict << " |\n";
  }
  return Table.str();
}
