/*
 * Loads a file into lines in two timed stages, reading and then splitting. The read scan watches
 * the bytes as they are read and is finished before decoding. The line breaks it found are passed
 * to TTextLines, which otherwise is given only the decoded text.
 */
#include "toolkit/text/StringList.h"

#include "toolkit/text/Errors.h"
#include "toolkit/text/FileAccess.h"
#include "toolkit/text/ReadScan.h"
#include "toolkit/text/Stages.h"
#include "toolkit/text/TextDecoding.h"

void TStringList::LoadFromFile(const QString& FileName) {
  const TStageScope Stage(TStage::Read);
  TReadScan Scan;
  TFileBytes Bytes = ReadWholeFile(FileName, DecodeSlack, &Scan);
  // Finish has to see the bytes before DecodeFileText takes them by move.
  Scan.Finish(Bytes);
  TTextBuffer Decoded = DecodeFileText(std::move(Bytes), &Scan);
  std::vector<std::uint64_t> BreaksBefore = Scan.BreaksBefore(Decoded);
  const TStageScope Splitting(TStage::Split);
  // Text is assigned last, so a throw from reading or decoding leaves the list as it was.
  Text = BreaksBefore.empty() ? TTextLines(std::move(Decoded))
                              : TTextLines(std::move(Decoded), std::move(BreaksBefore));
}

TTextView TStringList::Line(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListIndexError(Index);
  return Text.Line(static_cast<std::size_t>(Index));
}
