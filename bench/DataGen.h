#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The benchmark's input files. Every variant of one shape and size is cut from the same stream
// of lines, so that the line-end and encoding variants hold exactly the same text as the plain
// one.
enum class TDataForm : std::uint8_t { Utf8Lf, Utf8CrLf, Utf16LeBom };

// What the lines of a file look like. Each shape is a stream of its own from the seed.
enum class TShape : std::uint8_t {
  Typical,        // 13 fields of ids, dates, names, towns, amounts..., about 104 bytes a line
  Digits,         // "1,2": 4 bytes a line
  TimeValue,      // "12:34:56.789,12.34": 19 bytes a line
  Empty,          // nothing but line breaks
  WideRows,       // 1,000 short fields a line, about 2,000 bytes
  LongLine,       // a header "a,b,c", then one line as long as the rest of the file
  GreekCyrillic,  // the typical fields, about half their letters Greek or Cyrillic
  Cjk,            // the typical fields with Chinese, Japanese and Korean text
};

struct TDataFile {
  std::string Label;  // as the report shows it
  std::string Kind;   // the shape, and for the typical files the encoding and line ends
  std::string Name;   // file name in the data folder
  std::uint64_t Lines = 0;
  TDataForm Form = TDataForm::Utf8Lf;
  TShape Shape = TShape::Typical;
  std::uint64_t Size = 0;  // the size aimed at, in bytes; the lines come close to it
};

// What was written, for the report.
struct TDataStats {
  std::uint64_t Bytes = 0;
  std::uint64_t Lines = 0;
  std::uint64_t Letters = 0;          // letters of every script
  std::uint64_t NonAsciiLetters = 0;  // of which outside ASCII
  std::uint64_t BeyondLatin1 = 0;     // of which above U+00FF
};

// The shape as the report names it ("typical", "4-byte lines", ...).
std::string ShapeName(TShape Shape);

// The files the benchmark measures: the typical ones first, smallest first, then the other
// shapes.
std::vector<TDataFile> BenchFiles();

// Makes sure every file in Files exists in Folder with the content this version of the
// generator writes, and writes those that do not. Files of the same shape and line count are
// written in one pass. Returns false, having said why on stderr, when a file cannot be written.
bool EnsureDataFiles(const std::string& Folder, const std::vector<TDataFile>& Files);

// Statistics of the file written for File, read back from its stamp; all zero when the file
// has not been written by this version.
TDataStats StoredStats(const std::string& Folder, const TDataFile& File);
