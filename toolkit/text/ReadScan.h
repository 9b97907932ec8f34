#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "toolkit/text/FileAccess.h"
#include "toolkit/text/TextBuffer.h"

// What a load learns of a file's bytes as the read puts them in place, while they are still in
// the processor's cache: for UTF-8 (a file that starts with no UTF-16 mark), whether they are
// all well-formed, and how many line breaks end in each block of TTextLines::BlockUnits bytes;
// for UTF-16 in the machine's order (little-endian, after its mark FF FE), how many end in each
// block of its units. A load that knows them is spared the decoder's check and the split's
// count, each a pass over the whole text from memory.
//
// Each share is taken a block at a time, once the unit after the block, where a CR's pair would
// be, is in place too: one pass counts its line feeds and notes whether it holds anything but
// ASCII, a CR or a NUL; only such blocks are looked at again (UTF-8 checked in pieces cut where
// a character starts, so that each piece is checked exactly as within the whole; their breaks
// counted exactly). What lies across the cuts between shares (a block, a character) is checked
// and counted after the read, on the thread that asked for it. Once a share meets a byte that
// is not UTF-8 every share stops: such a text is repaired or decoded anew, and split then, as
// is UTF-16 in the other order or with an odd byte at its end.
// Final, and never deleted through its base, whose destructor is protected.
// NOLINTNEXTLINE(cppcoreguidelines-virtual-class-destructor)
class TReadScan final : public TReadObserver {
 public:
  void Begin(const char* Block, std::size_t Size, std::size_t Shares, std::size_t Leading) override;
  void Arrived(std::size_t Share, std::size_t From, std::size_t To) noexcept override;

  // Takes Bytes, the read's result: when they were seen whole, finishes the check and the count
  // across the cuts. What the scan knows of bytes it did not see whole is void.
  void Finish(const TFileBytes& Bytes) noexcept;
  // Whether the bytes, seen whole, are all well-formed UTF-8.
  bool WellFormed() const noexcept { return Whole && Layout.Form == TTextForm::Utf8 && !Invalid; }
  // Whether bytes [From, To), each a character's start or the end in the text they belong to,
  // were seen whole and found well-formed UTF-8: all of them, or within a run a share checked
  // before some share met a byte that is not, so that a repair need not look at them again.
  bool WellFormedWithin(std::size_t From, std::size_t To) const noexcept;
  // The breaks before each block of Text, decoded in place from the bytes Finish took, as
  // TTextLines keeps them; empty where they were not all counted: the bytes not seen whole,
  // UTF-8 that is not well-formed, text not counted as it was read (UTF-16 in the other order),
  // or text that holds a NUL, which ends it. Then it must be split anew. Leaves the scan empty.
  // Throws std::bad_alloc.
  std::vector<std::uint64_t> BreaksBefore(const TTextBuffer& Text);

 private:
  struct TShare {
    std::size_t Start = 0, End = 0;
    std::size_t Arrived = 0;     // the bytes in place run to here
    std::size_t FirstBlock = 0;  // its blocks taken: [FirstBlock, NextBlock)
    std::size_t NextBlock = 0;
    std::size_t CheckedFrom = 0;  // where its check began: its first character's start
    std::size_t Checked = 0;      // checked up to here, a character's start
  };
  // Counts block Index of Share and checks its characters; false when they are not UTF-8.
  bool Take(TShare& Share, std::size_t Index) noexcept;
  // The same for UTF-16.
  void Take16(std::size_t Index) noexcept;
  // The text's form and first byte, as the decoder will hold it, told by the bytes' first
  // Known ones: blocks are counted from where the text starts, after a mark.
  struct TLayout {
    TTextForm Form;
    std::size_t Start;
  };
  static TLayout LayoutOf(const char* Bytes, std::size_t Known, std::size_t Size) noexcept;
  // Where block Index of the text starts in the bytes.
  std::size_t BlockStart(std::size_t Index) const noexcept;
  std::size_t UnitBytes() const noexcept { return Layout.Form == TTextForm::Utf8 ? 1 : 2; }
  std::size_t Units() const noexcept { return (Size - Layout.Start) / UnitBytes(); }
  // Takes the count of block Index as the read's pass over it found it: its line feeds, unless
  // it holds a CR or a NUL, whose rules only CountBlocks applies.
  void CountBlock(std::size_t Index, bool CrOrNul, std::uint64_t LineFeeds) noexcept;
  // Counts the blocks from First to before Last by the rules of every break, until a NUL.
  void CountBlocks(std::size_t First, std::size_t Last) noexcept;

  const char* Block = nullptr;
  std::size_t Size = 0;
  TLayout Layout{TTextForm::Utf8, 0};
  std::vector<TShare> Shares;
  // Entry B + 1: the breaks that end in block B, until BreaksBefore sums them.
  std::vector<std::uint64_t> Counts;
  bool Whole = false;  // the bytes the read gave were all seen, and Finish took them
  std::atomic<bool> Invalid{false};
  std::atomic<bool> Nul{false};
};
