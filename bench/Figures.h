#pragma once

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a measuring child hands its parent. The child writes one of the structs below on its
// stdout and the parent reads it back; both go through the one list of named fields in
// Figures.cpp, so a field is named in a single place, and a field the child did not write is
// an error rather than an empty figure.

// The measurements, each run by a child process of its own.
enum class TMeasurement {
  Press,   // one press of Fill Grid on the data file, with its repaint
  Stages,  // one press again, its steps timed apart
  Read,    // the reading of the file into lines (TStringList::LoadFromFile) alone
  View,    // a press, then scrolling to the last row and dragging a column border, repeatedly
};

// The name a measurement goes by on the command line ("press", "stages", "read", "view").
std::string_view NameOf(TMeasurement Measurement);
// The measurement of that name, or nothing.
std::optional<TMeasurement> MeasurementNamed(std::string_view Name);

// What happened in the process between two moments.
struct TSpan {
  double Seconds = NAN;        // wall clock
  double SystemSeconds = NAN;  // CPU time in the kernel
  double UserSeconds = NAN;    // CPU time in the process
  double Faults = NAN;         // minor page faults
};

// The grid's counts after a press, and the sum of its column widths.
struct TGridShape {
  double Rows = NAN, Cols = NAN, FixedRows = NAN, WidthSum = NAN;
};

struct TPressFigures {
  static constexpr TMeasurement Measurement = TMeasurement::Press;
  double BaseRssKiB = NAN;  // peak RSS before the press
  double PeakRssKiB = NAN;  // peak RSS after it
  TSpan Press;              // from the click to the end of the repaint
  double HandlerSeconds = NAN, PaintSeconds = NAN;
  double Paints = NAN;  // paints of the grid's cells after the handler
  TGridShape Grid;
};

// The steps of Button1Click as a press runs them, each from its start to the next one's.
struct TStageFigures {
  static constexpr TMeasurement Measurement = TMeasurement::Stages;
  TSpan Load;                   // the loader
  TSpan Fit;                    // the column fittings
  double PublishSeconds = NAN;  // showing 11 columns, the header row and the view's update
  double PaintSeconds = NAN;    // the repaint after the handler
  double TotalSeconds = NAN;    // from the loader's start to the repaint's end
};

struct TReadFigures {
  static constexpr TMeasurement Measurement = TMeasurement::Read;
  TSpan Read;
  double Lines = NAN;
};

// One value per round, in the order of the rounds.
struct TViewFigures {
  static constexpr TMeasurement Measurement = TMeasurement::View;
  TGridShape Grid;
  std::vector<double> ScrollSeconds, CtrlEndSeconds, DragSeconds;
  // Whether the round ended as it should: the last row in view, the column at its new width.
  std::vector<bool> ScrollOk, CtrlEndOk, DragOk;
};

// Figures as "name value" lines, one per value.
std::string Written(const TPressFigures& Figures);
std::string Written(const TStageFigures& Figures);
std::string Written(const TReadFigures& Figures);
std::string Written(const TViewFigures& Figures);

// Reads what Written wrote back into Figures. Returns false, with the reason in Problem, when
// a field is missing, a line is not one of the fields or a value is not a number.
bool ReadFigures(std::string_view Text, TPressFigures& Figures, std::string& Problem);
bool ReadFigures(std::string_view Text, TStageFigures& Figures, std::string& Problem);
bool ReadFigures(std::string_view Text, TReadFigures& Figures, std::string& Problem);
bool ReadFigures(std::string_view Text, TViewFigures& Figures, std::string& Problem);
