#include "toolkit/text/StringList.h"

#include "toolkit/text/Errors.h"
#include "toolkit/text/FileAccess.h"
#include "toolkit/text/Stages.h"
#include "toolkit/text/TextDecoding.h"

void TStringList::LoadFromFile(const QString& FileName) {
  const TStageScope Stage(TStage::Read);
  TTextBuffer Decoded = DecodeFileText(ReadWholeFile(FileName, DecodeSlack));
  const TStageScope Splitting(TStage::Split);
  Text = TTextLines(std::move(Decoded));
}

TTextView TStringList::Line(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListIndexError(Index);
  return Text.Line(static_cast<std::size_t>(Index));
}
