#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The benchmark's input files. Every variant of one size is cut from the same stream of lines,
// so that the line-end and encoding variants hold exactly the same text as the plain one.
enum class TDataForm : std::uint8_t { Utf8Lf, Utf8CrLf, Utf16LeBom };

struct TDataFile {
  std::string Label;  // as the report shows it
  std::string Name;   // file name in the data folder
  std::uint64_t Lines = 0;
  TDataForm Form = TDataForm::Utf8Lf;
};

// What was written, for the report.
struct TDataStats {
  std::uint64_t Bytes = 0;
  std::uint64_t Lines = 0;
  std::uint64_t Letters = 0;          // letters of every script
  std::uint64_t NonAsciiLetters = 0;  // of which outside ASCII
  std::uint64_t BeyondLatin1 = 0;     // of which above U+00FF
};

// The files the benchmark measures, smallest first.
std::vector<TDataFile> BenchFiles();

// Makes sure every file in Files exists in Folder with the content this version of the
// generator writes, and writes those that do not. Files of the same line count are written in
// one pass. Returns false, having said why on stderr, when a file cannot be written.
bool EnsureDataFiles(const std::string& Folder, const std::vector<TDataFile>& Files);

// Statistics of the file written for Lines lines, read back from its stamp; all zero when the
// file has not been written by this version.
TDataStats StoredStats(const std::string& Folder, const TDataFile& File);
