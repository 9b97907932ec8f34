/*
 * Turns each kind of benchmark figures into text of "name value" lines and back again. One Fields
 * overload per struct names its fields once, and both TWriter and TReader are visitors passed to
 * it, so writing and reading always use the same names in the same order. Reading first splits the
 * whole text into a map from name to values. Then each field takes its name, and any name no field
 * took is noted. Only the first problem is kept and reported.
 */
#include "bench/Figures.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>

namespace {

// NameOf and MeasurementNamed both search this table, one by value and one by name, so each name
// must appear only once.
constexpr std::array<std::pair<TMeasurement, std::string_view>, 4> Names = {{
    {TMeasurement::Press, "press"},
    {TMeasurement::Stages, "stages"},
    {TMeasurement::Read, "read"},
    {TMeasurement::View, "view"},
}};

// The one list of each struct's fields and the names they go by. A visitor is called with
// each name and a reference to its field.

template <typename TVisitor>
void Fields(TVisitor& Field, const std::string& Name, TSpan& Span) {
  // Span field names are built from the given prefix, so "load" gives load_s, load_sys_s,
  // load_user_s and load_faults. Two spans in one struct therefore need different prefixes.
  Field(Name + "_s", Span.Seconds);
  Field(Name + "_sys_s", Span.SystemSeconds);
  Field(Name + "_user_s", Span.UserSeconds);
  Field(Name + "_faults", Span.Faults);
}

template <typename TVisitor>
void Fields(TVisitor& Field, TGridShape& Grid) {
  Field("rows", Grid.Rows);
  Field("cols", Grid.Cols);
  Field("fixedrows", Grid.FixedRows);
  Field("widthsum", Grid.WidthSum);
}

template <typename TVisitor>
void Fields(TVisitor& Field, TPressFigures& Figures) {
  Field("baserss_kib", Figures.BaseRssKiB);
  Field("rss_kib", Figures.PeakRssKiB);
  Fields(Field, "press", Figures.Press);
  Field("handler_s", Figures.HandlerSeconds);
  Field("paint_s", Figures.PaintSeconds);
  Field("paints", Figures.Paints);
  Fields(Field, Figures.Grid);
}

template <typename TVisitor>
void Fields(TVisitor& Field, TStageFigures& Figures) {
  Fields(Field, "load", Figures.Load);
  Fields(Field, "fit", Figures.Fit);
  Field("publish_s", Figures.PublishSeconds);
  Field("paint_s", Figures.PaintSeconds);
  Field("total_s", Figures.TotalSeconds);
}

template <typename TVisitor>
void Fields(TVisitor& Field, TReadFigures& Figures) {
  Fields(Field, "read", Figures.Read);
  Field("lines", Figures.Lines);
}

template <typename TVisitor>
void Fields(TVisitor& Field, TViewFigures& Figures) {
  Fields(Field, Figures.Grid);
  Field("scroll_s", Figures.ScrollSeconds);
  Field("scroll_ok", Figures.ScrollOk);
  Field("ctrlend_s", Figures.CtrlEndSeconds);
  Field("ctrlend_ok", Figures.CtrlEndOk);
  Field("drag_s", Figures.DragSeconds);
  Field("drag_ok", Figures.DragOk);
}

// Writes each value as a line "name value"; a list gives one line per value.
class TWriter {
 public:
  // The text built so far, with one line per value appended in the order Fields visits the fields.
  std::string Text;

  // Every digit a double holds: nine would give a grid of 1,000,000,001 rows as 1e+09.
  void operator()(const std::string& Name, double Value) {
    char Number[64];
    std::snprintf(Number, sizeof Number, "%.17g", Value);
    Text += Name + ' ' + Number + '\n';
  }
  void operator()(const std::string& Name, const std::vector<double>& Values) {
    for (const double Value : Values)
      (*this)(Name, Value);
  }
  void operator()(const std::string& Name, const std::vector<bool>& Values) {
    for (const bool Value : Values)
      (*this)(Name, Value ? 1.0 : 0.0);
  }
};

// Fills each field from the lines of its name, noting the first thing that does not fit.
class TReader {
 public:
  std::string Problem;

  // For example, "rows 12\n" gives Space 4, Number "12" and Value 12, which is appended to
  // Values["rows"]. A last line without a line break is still read. A line with no space, or with
  // text strtod does not consume (such as "rows 12x"), is noted and skipped. Repeated names
  // collect their values in file order.
  explicit TReader(std::string_view Text) {
    while (!Text.empty()) {
      const std::size_t End = Text.find('\n');
      const std::string_view Line = Text.substr(0, End);
      Text = End == std::string_view::npos ? std::string_view() : Text.substr(End + 1);
      if (Line.empty()) continue;
      const std::size_t Space = Line.find(' ');
      const std::string Number(Space == std::string_view::npos ? "" : Line.substr(Space + 1));
      char* Rest = nullptr;
      const double Value = std::strtod(Number.c_str(), &Rest);
      if (Number.empty() || *Rest != '\0') {
        Note("a line that is not \"name number\": " + std::string(Line));
        continue;
      }
      Values[std::string(Line.substr(0, Space))].push_back(Value);
    }
  }

  void operator()(const std::string& Name, double& Field) {
    const std::vector<double>* Found = Take(Name);
    if (!Found) return;
    // A scalar given more than once is noted, but the field still takes the first value.
    if (Found->size() != 1) Note(Name + " given " + std::to_string(Found->size()) + " times");
    Field = Found->front();
  }
  void operator()(const std::string& Name, std::vector<double>& Field) {
    // A list field is replaced by every value under its name. Take returns null for a name that is
    // absent, so any list that is found holds at least one value.
    if (const std::vector<double>* Found = Take(Name)) Field = *Found;
  }
  void operator()(const std::string& Name, std::vector<bool>& Field) {
    const std::vector<double>* Found = Take(Name);
    if (!Found) return;
    Field.clear();
    for (const double Value : *Found) {
      // Any value other than exactly 0 or 1 is noted and stored as false.
      if (Value != 0 && Value != 1) Note(Name + " is neither 0 nor 1");
      Field.push_back(Value == 1);
    }
  }

  // Notes a line whose name no field has.
  void CheckAllTaken() {
    // This must run after Fields has visited every field, so that Taken holds every name a field
    // asked for.
    for (const auto& [Name, Found] : Values)
      if (!Taken.count(Name)) Note("an unknown figure " + Name);
  }

 private:
  std::map<std::string, std::vector<double>> Values;
  std::set<std::string> Taken;

  // The name is recorded as taken before the lookup. A missing figure is noted and its field is
  // left as it was.
  const std::vector<double>* Take(const std::string& Name) {
    Taken.insert(Name);
    const auto Found = Values.find(Name);
    if (Found == Values.end()) {
      Note("no figure " + Name);
      return nullptr;
    }
    return &Found->second;
  }
  void Note(const std::string& What) {
    // Later problems are dropped, so Problem reports the first one met: a parse error during
    // construction comes before any field problem.
    if (Problem.empty()) Problem = What;
  }
};

template <typename TFigures>
std::string WrittenAs(TFigures Figures) {
  TWriter Writer;
  Fields(Writer, Figures);
  return Writer.Text;
}

template <typename TFigures>
bool ReadAs(std::string_view Text, TFigures& Figures, std::string& Problem) {
  // Fields found are filled even when false is returned, so the caller gets partly read figures
  // together with the first problem.
  TReader Reader(Text);
  Fields(Reader, Figures);
  Reader.CheckAllTaken();
  Problem = Reader.Problem;
  return Problem.empty();
}

}  // namespace

std::string_view NameOf(TMeasurement Measurement) {
  // Returns an empty view for a measurement not listed in Names.
  for (const auto& [Each, Name] : Names)
    if (Each == Measurement) return Name;
  return {};
}

std::optional<TMeasurement> MeasurementNamed(std::string_view Name) {
  for (const auto& [Each, EachName] : Names)
    if (EachName == Name) return Each;
  return std::nullopt;
}

std::string Written(const TPressFigures& Figures) {
  return WrittenAs(Figures);
}
std::string Written(const TStageFigures& Figures) {
  return WrittenAs(Figures);
}
std::string Written(const TReadFigures& Figures) {
  return WrittenAs(Figures);
}
std::string Written(const TViewFigures& Figures) {
  return WrittenAs(Figures);
}

bool ReadFigures(std::string_view Text, TPressFigures& Figures, std::string& Problem) {
  return ReadAs(Text, Figures, Problem);
}
bool ReadFigures(std::string_view Text, TStageFigures& Figures, std::string& Problem) {
  return ReadAs(Text, Figures, Problem);
}
bool ReadFigures(std::string_view Text, TReadFigures& Figures, std::string& Problem) {
  return ReadAs(Text, Figures, Problem);
}
bool ReadFigures(std::string_view Text, TViewFigures& Figures, std::string& Problem) {
  return ReadAs(Text, Figures, Problem);
}
