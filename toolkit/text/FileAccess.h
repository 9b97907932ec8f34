#pragma once

#include <QString>

#include "toolkit/text/LargeBlock.h"

// The whole content of a file, read at once.
struct TFileBytes {
  TLargeBlock Block;  // Size bytes of content followed by at least the slack asked for
  std::size_t Size = 0;
  bool Grew = false;  // the file held more than Size bytes by the end of the read
};

// Told of a file's bytes as a read puts them in place, on the thread that read them, while they
// are still in the processor's cache: work on them there costs a fraction of a pass over them
// from memory afterwards.
class TReadObserver {
 public:
  // A read of Size bytes into Block begins, in Shares shares of the bytes cut as
  // Parallel::ShareStart cuts them; a read begun again (the file changed) voids what was told
  // before. The first Leading bytes (up to LeadingBytes; fewer only where the file ends or
  // shrank) are in place already, so that the observer knows the text's form; share 0 reads
  // them again. Called on the reading thread before any share is read; whatever it throws
  // leaves the read.
  static constexpr std::size_t LeadingBytes = 4;
  virtual void Begin(const char* Block, std::size_t Size, std::size_t Shares,
                     std::size_t Leading) = 0;
  // Bytes [From, To) of Share are in place: told in order within a share, from its start on, and
  // never again for the same read. A share told less than all its bytes, or a read whose result
  // differs from Begin's size or block, was not seen whole.
  virtual void Arrived(std::size_t Share, std::size_t From, std::size_t To) noexcept = 0;

 protected:
  ~TReadObserver() = default;
};

// Opens FileName for reading only (sharing it with readers, not writers, where the system
// supports that), reads it to its end and closes it, telling Observer, if given, of the bytes
// as they arrive. Throws EFileOpenError when it cannot be opened or read, or is not a regular
// file; std::bad_alloc when it does not fit in memory.
TFileBytes ReadWholeFile(const QString& FileName, std::size_t Slack,
                         TReadObserver* Observer = nullptr);
