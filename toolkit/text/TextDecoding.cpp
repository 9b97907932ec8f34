#include "toolkit/text/TextDecoding.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "toolkit/text/CodePage.h"
#include "toolkit/text/Lengthening.h"
#include "toolkit/text/Parallel.h"
#include "toolkit/text/ReadScan.h"

namespace {

constexpr unsigned Utf8CodePage = 65001;
constexpr std::size_t Unlimited = static_cast<std::size_t>(-1);

// Where the run of well-formed characters that starts at At ends.
std::size_t ValidEnd(const unsigned char* Bytes, std::size_t Size, std::size_t At) noexcept {
  for (;;) {
    At = UnitScan::AsciiEnd(Bytes, Size, At);
    if (At >= Size) return Size;
    const std::size_t Length = Utf8CharacterAt(Bytes + At, Size - At);
    if (Length == 0) return At;
    At += Length;
  }
}

// The bytes that are part of no well-formed character, counted up to Enough, one at a time.
// Each of them is one U+FFFD of the repaired text: a byte that starts no well-formed character
// is replaced alone and the next byte is looked at afresh, as Qt's decoder does.
std::size_t InvalidBytesOneByOne(const unsigned char* Bytes, std::size_t Size,
                                 std::size_t Enough) noexcept {
  std::size_t Invalid = 0;
  for (std::size_t At = ValidEnd(Bytes, Size, 0); At < Size && Invalid < Enough;
       At = ValidEnd(Bytes, Size, At + 1))
    ++Invalid;
  return Invalid;
}

}  // namespace

bool IsWellFormedUtf8(const unsigned char* Bytes, std::size_t Size) noexcept {
#if defined(ZELK_AVX512)
  if (Avx512::Runs()) return IsWellFormedUtf8Avx512(Bytes, Size);
#endif
#if defined(ZELK_SSE2)
  return IsWellFormedUtf8Sse2(Bytes, Size);
#else
  return IsWellFormedUtf8Scalar(Bytes, Size);
#endif
}

bool IsWellFormedUtf8Scalar(const unsigned char* Bytes, std::size_t Size) noexcept {
  return InvalidBytesOneByOne(Bytes, Size, 1) == 0;
}

#if defined(ZELK_SSE2)
bool IsWellFormedUtf8Sse2(const unsigned char* Bytes, std::size_t Size) noexcept {
  // Bit I of each mask stands for byte I of the block. Expected holds the continuation bytes
  // that lead bytes of the block before still ask for; the After masks, the bytes that follow
  // the lead bytes E0, ED, F0 and F4, whose range those narrow. Both carry from block to block.
  std::uint32_t Expected = 0, AfterE0 = 0, AfterED = 0, AfterF0 = 0, AfterF4 = 0;
  std::uint32_t Errors = 0;
  const auto Mask = [](__m128i Lanes) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(Lanes));
  };
  const auto Byte = [](int Value) { return _mm_set1_epi8(static_cast<char>(Value)); };
  for (std::size_t At = 0; At < Size; At += 16) {
    __m128i Block;
    if (Size - At >= 16) {
      Block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Bytes + At));
    } else {
      // The last bytes, followed by zeros, which count as ASCII.
      alignas(16) std::array<unsigned char, 16> Last{};
      std::memcpy(Last.data(), Bytes + At, Size - At);
      Block = _mm_load_si128(reinterpret_cast<const __m128i*>(Last.data()));
    }
    const std::uint32_t High = Mask(Block);
    if (High == 0 && Expected == 0) continue;
    // As signed bytes: continuation bytes 0x80-0xBF are below -64; lead bytes from 0xC0 on
    // are above -65, from 0xE0 on above -33, from 0xF0 on above -17, from 0xF5 on above -12.
    const std::uint32_t Leads = High & Mask(_mm_cmpgt_epi8(Block, Byte(-65)));
    const std::uint32_t Leads3 = High & Mask(_mm_cmpgt_epi8(Block, Byte(-33)));
    const std::uint32_t Continuations = High & ~Leads;
    std::uint32_t Asked = (Leads << 1) | Expected;
    // Lead bytes that start no character: C0 and C1 (overlong forms).
    Errors |= Mask(_mm_cmpeq_epi8(_mm_and_si128(Block, Byte(0xFE)), Byte(0xC0)));
    // Three- and four-byte characters, which most text has none of: their other continuation
    // bytes, the lead bytes F5 and above, and second bytes out of the range the lead byte E0,
    // ED, F0 or F4 allows.
    if ((Leads3 | AfterE0 | AfterED | AfterF0 | AfterF4) != 0) {
      const std::uint32_t Leads4 = High & Mask(_mm_cmpgt_epi8(Block, Byte(-17)));
      Asked |= (Leads3 << 2) | (Leads4 << 3);
      Errors |= High & Mask(_mm_cmpgt_epi8(Block, Byte(-12)));
      const std::uint32_t Below90 = High & Mask(_mm_cmpgt_epi8(Byte(-112), Block));  // 80-8F
      const std::uint32_t BelowA0 = High & Mask(_mm_cmpgt_epi8(Byte(-96), Block));   // 80-9F
      const auto After = [&](int Lead, std::uint32_t& Carried) {
        const std::uint32_t Here = (Mask(_mm_cmpeq_epi8(Block, Byte(Lead))) << 1) | Carried;
        Carried = Here >> 16;
        return Here & 0xFFFF;
      };
      Errors |= After(0xE0, AfterE0) & BelowA0;                   // overlong
      Errors |= After(0xED, AfterED) & Continuations & ~BelowA0;  // a surrogate
      Errors |= After(0xF0, AfterF0) & Below90;                   // overlong
      Errors |= After(0xF4, AfterF4) & Continuations & ~Below90;  // past U+10FFFF
    }
    Errors |= (Asked ^ Continuations) & 0xFFFF;
    Expected = Asked >> 16;
    if (Errors != 0) return false;
  }
  return Expected == 0;
}
#endif

namespace {

// Bytes are checked a stretch of this many at a time at SIMD speed, and only a stretch that is
// not well-formed is looked at again one byte at a time.
constexpr std::size_t CheckedStretch = std::size_t{16} << 10;

// Calls Visit(Start, End, WellFormed) for stretches of the bytes in order, until it returns
// false. Each is cut where a character may start, so that each is checked and repaired on its
// own exactly as within the whole.
// Known(Start, End) says where the bytes are known to be well-formed already.
template <typename KnownFn, typename Visitor>
void ForEachStretch(const unsigned char* Bytes, std::size_t Size, KnownFn&& Known,
                    Visitor&& Visit) {
  for (std::size_t Start = 0; Start < Size;) {
    std::size_t End = std::min(Size, Start + CheckedStretch);
    while (End < Size && (Bytes[End] & 0xC0) == 0x80)
      ++End;
    const bool WellFormed = Known(Start, End) || IsWellFormedUtf8(Bytes + Start, End - Start);
    if (!Visit(Start, End, WellFormed)) return;
    Start = End;
  }
}

// The bytes that are part of no well-formed character, counted up to Enough.
// A stretch of bytes: [Start, End).
struct TRange {
  std::size_t Start, End;
};

// The bytes that are part of no well-formed character, counted up to Enough; the stretches
// that hold them are added to Bad. Bytes [First, First + Size) of the file, where Read knows
// some of them to be well-formed.
std::size_t InvalidBytes(const unsigned char* Bytes, std::size_t Size, std::size_t Enough,
                         std::vector<TRange>& Bad, const TReadScan* Read, std::size_t First) {
  std::size_t Invalid = 0;
  const auto Known = [&](std::size_t Start, std::size_t End) {
    return Read && Read->WellFormedWithin(First + Start, First + End);
  };
  ForEachStretch(Bytes, Size, Known, [&](std::size_t Start, std::size_t End, bool WellFormed) {
    if (!WellFormed) {
      Invalid += InvalidBytesOneByOne(Bytes + Start, End - Start, Enough - Invalid);
      Bad.push_back({Start, End});
    }
    return Invalid < Enough;
  });
  return Invalid;
}

// UTF-8 repaired, written backward: the stretches that hold invalid bytes, which counting
// them found, a byte at a time, each invalid byte becoming U+FFFD; what lies between them is
// well-formed and moved whole. Final, and never deleted through its base, whose destructor is
// protected.
// NOLINTNEXTLINE(cppcoreguidelines-virtual-class-destructor)
class TRepair final : public TLengthening {
 public:
  explicit TRepair(const std::vector<std::vector<TRange>>& Bad) noexcept : Bad(Bad) {}

  void Write(std::size_t Piece, const unsigned char* Bytes, std::size_t Size,
             TBackwardWriter& Out) const override {
    static constexpr std::array<char, 3> Replacement = {'\xEF', '\xBF', '\xBD'};
    std::vector<std::size_t> Invalid;
    std::size_t Next = Size;
    const std::vector<TRange>& Stretches = Bad[Piece];
    for (std::size_t Left = Stretches.size(); Left-- > 0;) {
      const TRange& Stretch = Stretches[Left];
      Out.Put(Bytes + Stretch.End, Next - Stretch.End);
      const unsigned char* const First = Bytes + Stretch.Start;
      const std::size_t Length = Stretch.End - Stretch.Start;
      Invalid.clear();
      for (std::size_t At = ValidEnd(First, Length, 0); At < Length;
           At = ValidEnd(First, Length, At + 1))
        Invalid.push_back(At);
      std::size_t Rest = Length;
      for (std::size_t Before = Invalid.size(); Before-- > 0;) {
        const std::size_t Byte = Invalid[Before];
        Out.Put(First + Byte + 1, Rest - Byte - 1);
        Out.Put(Replacement.data(), Replacement.size());
        Rest = Byte;
      }
      Out.Put(First, Rest);
      Next = Stretch.Start;
    }
    Out.Put(Bytes, Next);
  }

 private:
  const std::vector<std::vector<TRange>>& Bad;
};

// UTF-8 bytes cut into shares for the cores, where a character may start (at any byte but a
// continuation byte): a well-formed character lies whole in one share, and a sequence cut short
// by a cut is cut short in its share too, so each share is checked and repaired on its own
// exactly as it would be within the whole.
class TUtf8Shares {
 public:
  TUtf8Shares(const unsigned char* Bytes, std::size_t Size)
      : Bytes(Bytes), Cuts(Parallel::SharesFor(Size, Parallel::BytesPerShare) + 1, Size) {
    const std::size_t Shares = Cuts.size() - 1;
    Cuts[0] = 0;
    for (std::size_t Share = 1; Share < Shares; ++Share) {
      std::size_t Cut = std::max(Parallel::ShareStart(Size, Shares, Share), Cuts[Share - 1]);
      while (Cut > 0 && Cut < Size && (Bytes[Cut] & 0xC0) == 0x80)
        ++Cut;
      Cuts[Share] = Cut;
    }
    Invalid.assign(Shares, 0);
    Bad.resize(Shares);
  }

  // Counts the invalid bytes of each share, up to Enough a share, and notes where they are;
  // returns their sum. The bytes are the file's from Offset on, some of which Read may know.
  std::size_t CountInvalid(std::size_t Enough, const TReadScan* Read, std::size_t Offset) {
    Parallel::ForEachShare(Invalid.size(), [&](std::size_t Share) {
      Invalid[Share] = InvalidBytes(Bytes + Cuts[Share], Cuts[Share + 1] - Cuts[Share], Enough,
                                    Bad[Share], Read, Offset + Cuts[Share]);
    });
    std::size_t Total = 0;
    for (const std::size_t Count : Invalid)
      Total += Count;
    return Total;
  }

  // The repaired text, after CountInvalid(Unlimited), written where the bytes are.
  TTextBuffer Repaired(TFileBytes File, std::size_t Offset) const {
    std::vector<std::size_t> Lengths(Invalid.size());
    for (std::size_t Share = 0; Share < Invalid.size(); ++Share)
      Lengths[Share] = Cuts[Share + 1] - Cuts[Share] + 2 * Invalid[Share];
    return LengthenText(std::move(File), Offset, Cuts, Lengths, TRepair(Bad));
  }

 private:
  const unsigned char* Bytes;
  std::vector<std::size_t> Cuts;         // share S is [Cuts[S], Cuts[S + 1])
  std::vector<std::size_t> Invalid;      // each share's invalid bytes
  std::vector<std::vector<TRange>> Bad;  // the stretches of each share that hold them
};

// UTF-8 text at Offset of the file's block: the block itself when it is well-formed, else the
// text repaired (after a mark, or on a system whose 8-bit text is UTF-8) or read in CodePage.
TTextBuffer Utf8Text(TFileBytes File, std::size_t Offset, unsigned CodePage,
                     const TReadScan* Read) {
  const auto* Bytes = static_cast<const unsigned char*>(File.Block.Get()) + Offset;
  const std::size_t Size = File.Size - Offset;
  if (Read && Read->WellFormed()) return {std::move(File.Block), Offset, Size, TTextForm::Utf8};
  TUtf8Shares Shares(Bytes, Size);
  const bool Repair = CodePage == Utf8CodePage;
  // Text in a code page is told from UTF-8 by its first invalid byte; repairing needs them all.
  if (Shares.CountInvalid(Repair ? Unlimited : 1, Read, Offset) == 0)
    return {std::move(File.Block), Offset, Size, TTextForm::Utf8};
  if (Repair) return Shares.Repaired(std::move(File), Offset);
  return DecodeCodePage(CodePage, std::move(File));
}

TTextBuffer Utf16Text(TFileBytes File, bool BigEndian) {
  const std::size_t Payload = File.Size - 2;
  std::size_t Units = Payload / 2;
  const bool Swapped = BigEndian != (std::endian::native == std::endian::big);
  TTextBuffer Text(std::move(File.Block), 2, Units + Payload % 2, TTextForm::Utf16);
  char16_t* Out = Text.Utf16();
  if (Swapped) {
    for (std::size_t I = 0; I < Units; ++I)
      Out[I] = static_cast<char16_t>((Out[I] >> 8) | (Out[I] << 8));
  }
  // An odd byte cannot be a whole code unit; it shows as a replacement character rather than
  // vanishing. The block has slack for the unit it needs.
  if (Payload % 2) Out[Units] = u'\uFFFD';
  return Text;
}

}  // namespace

TTextBuffer DecodeFileText(TFileBytes File, const TReadScan* Read) {
  const auto* Bytes = static_cast<const unsigned char*>(File.Block.Get());
  const std::size_t Size = File.Size;
  if (Size >= 3 && Bytes[0] == 0xEF && Bytes[1] == 0xBB && Bytes[2] == 0xBF)
    return Utf8Text(std::move(File), 3, Utf8CodePage, Read);
  if (Size >= 2 && Bytes[0] == 0xFF && Bytes[1] == 0xFE) return Utf16Text(std::move(File), false);
  if (Size >= 2 && Bytes[0] == 0xFE && Bytes[1] == 0xFF) return Utf16Text(std::move(File), true);
  return Utf8Text(std::move(File), 0, AnsiCodePage(), Read);
}
