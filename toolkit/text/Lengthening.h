#pragma once

#include <cstddef>
#include <vector>

#include "toolkit/text/FileAccess.h"
#include "toolkit/text/TextBuffer.h"

// Text made longer than the bytes it comes from (repaired UTF-8, a code page's text as UTF-8),
// written where the bytes are, so that a load holds little more than the longer text.

// Writes bytes backward: each Put lands just before what was put before it. Bytes that would
// land at or past Limit go to Aside instead, at Aside[Position - Limit].
class TBackwardWriter {
 public:
  TBackwardWriter(char* Base, std::size_t End, std::size_t Limit, char* Aside) noexcept
      : Base(Base), At(End), Limit(Limit), Aside(Aside) {}
  // Count bytes from From, which may lie in Base at or before where they land.
  void Put(const void* From, std::size_t Count) noexcept;

 private:
  char* Base;
  std::size_t At;
  std::size_t Limit;
  char* Aside;
};

// How a piece of bytes becomes text at least as long: Write puts what Bytes, piece Piece,
// become through Out, from its end backward. It may read only the piece's bytes, which may be
// overwritten behind it as it goes. Called on several threads at once, a piece each.
class TLengthening {
 public:
  virtual void Write(std::size_t Piece, const unsigned char* Bytes, std::size_t Size,
                     TBackwardWriter& Out) const = 0;

 protected:
  ~TLengthening() = default;
};

// The file's bytes from Offset on, cut into pieces at Cuts (Cuts[0] is 0, the last is the
// bytes' size), as the UTF-8 text How makes of them, piece S becoming Lengths[S] bytes, at
// least as many as it has. Each piece is written on a thread of its own. Where little is held
// aside, the text is written in the file's own block, made longer: each piece backward from
// its end, so that no byte is overwritten before it is read, and what it would write over the
// next piece's unread bytes held aside until all are done. Otherwise it is written into a
// block of its own, and the file's is let go. Throws std::bad_alloc before it writes anything.
TTextBuffer LengthenText(TFileBytes File, std::size_t Offset, const std::vector<std::size_t>& Cuts,
                         const std::vector<std::size_t>& Lengths, const TLengthening& How);
