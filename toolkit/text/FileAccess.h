#pragma once

#include <QString>

#include "toolkit/text/LargeBlock.h"

// The whole content of a file, read at once.
struct TFileBytes {
  TLargeBlock Block;  // Size bytes of content followed by at least the slack asked for
  std::size_t Size = 0;
  bool Grew = false;  // the file held more than Size bytes by the end of the read
};

// Opens FileName for reading only (sharing it with readers, not writers, where the system
// supports that), reads it to its end and closes it. Throws EFileOpenError when it cannot be
// opened or read, or is not a regular file; std::bad_alloc when it does not fit in memory.
TFileBytes ReadWholeFile(const QString& FileName, std::size_t Slack);
