#include "toolkit/text/Lengthening.h"

#include <algorithm>
#include <cstring>

#include "toolkit/text/Parallel.h"
#include "toolkit/text/UnitScan.h"

void TBackwardWriter::Put(const void* From, std::size_t Count) noexcept {
  const auto* Source = static_cast<const char*>(From);
  At -= Count;
  if (At + Count > Limit) {
    const std::size_t Split = std::max(At, Limit);
    std::memcpy(Aside + (Split - Limit), Source + (Split - At), At + Count - Split);
    Count = Split - At;
  }
  std::memmove(Base + At, Source, Count);
}

TTextBuffer LengthenText(TFileBytes File, std::size_t Offset, const std::vector<std::size_t>& Cuts,
                         const std::vector<std::size_t>& Lengths, const TLengthening& How) {
  const std::size_t Pieces = Lengths.size();
  // Piece S's text ends at Ends[S + 1]; where it reaches past the next piece's first byte,
  // that much is held aside, from HeldAt[S] on.
  std::vector<std::size_t> Ends(Pieces + 1, 0), HeldAt(Pieces + 1, 0);
  for (std::size_t Piece = 0; Piece < Pieces; ++Piece) {
    Ends[Piece + 1] = Ends[Piece] + Lengths[Piece];
    const std::size_t Over = Piece + 1 < Pieces ? Ends[Piece + 1] - Cuts[Piece + 1] : 0;
    HeldAt[Piece + 1] = HeldAt[Piece] + Over;
  }
  const std::size_t Length = Ends[Pieces];
  const std::size_t Held = HeldAt[Pieces];
  const std::size_t Size = File.Size - Offset;

  if (Held <= Size / 2) {
    std::vector<char> Aside(Held);
    File.Block.Grow(Offset + Length + UnitScan::ReadAhead);
    char* const Text = static_cast<char*>(File.Block.Get()) + Offset;
    const auto* const Bytes = reinterpret_cast<const unsigned char*>(Text);
    Parallel::ForEachShare(Pieces, [&](std::size_t Piece) {
      const std::size_t Limit = Piece + 1 < Pieces ? Cuts[Piece + 1] : static_cast<std::size_t>(-1);
      TBackwardWriter Out(Text, Ends[Piece + 1], Limit, Aside.data() + HeldAt[Piece]);
      How.Write(Piece, Bytes + Cuts[Piece], Cuts[Piece + 1] - Cuts[Piece], Out);
    });
    // What each piece held aside, from where its text reaches past the next piece's first
    // byte (which may be past where its text starts) to its end.
    for (std::size_t Piece = 0; Piece + 1 < Pieces; ++Piece) {
      const std::size_t From = std::max(Ends[Piece], Cuts[Piece + 1]);
      // Nothing held aside, and then no block to copy from.
      if (From >= Ends[Piece + 1]) continue;
      std::memcpy(Text + From, Aside.data() + HeldAt[Piece] + (From - Cuts[Piece + 1]),
                  Ends[Piece + 1] - From);
    }
    std::memset(Text + Length, 0, UnitScan::ReadAhead);
    return {std::move(File.Block), Offset, Length, TTextForm::Utf8};
  }

  TLargeBlock Block(Length + UnitScan::ReadAhead);
  char* const Text = static_cast<char*>(Block.Get());
  const auto* const Bytes = static_cast<const unsigned char*>(File.Block.Get()) + Offset;
  Parallel::ForEachShare(Pieces, [&](std::size_t Piece) {
    TBackwardWriter Out(Text, Ends[Piece + 1], static_cast<std::size_t>(-1), nullptr);
    How.Write(Piece, Bytes + Cuts[Piece], Cuts[Piece + 1] - Cuts[Piece], Out);
  });
  std::memset(Text + Length, 0, UnitScan::ReadAhead);
  return {std::move(Block), 0, Length, TTextForm::Utf8};
}
