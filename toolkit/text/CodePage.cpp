// One of the places that talk to the operating system: on Windows its code pages decode the
// text, elsewhere a table of Windows-1252 stands in for them.

#include "toolkit/text/CodePage.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "toolkit/text/Lengthening.h"
#include "toolkit/text/Parallel.h"
#include "toolkit/text/SingleByteText.h"
#include "toolkit/text/UnitScan.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

// Which bytes start a two-byte character, and which may be the second byte of one. Both are
// empty for a single-byte code page.
struct TLayout {
  std::array<bool, 256> Lead{};
  std::array<bool, 256> Trail{};
};

#if defined(_WIN32)

struct TByteRange {
  unsigned First, Last;
};

// The second bytes of the double-byte code pages a Windows system can have as its ANSI code
// page (the lead bytes the system gives). None of them is below 0x40: a line break (0x0A, 0x0D)
// is never the second byte of a character, nor is a comma, a quote, a digit or a space. So text
// can be cut after any such byte, and a lead byte before one is a lead byte alone: the system
// would take the two as one unknown character and the line break or comma would be lost.
std::vector<TByteRange> TrailBytes(unsigned CodePage) {
  switch (CodePage) {
    case 932:  // Shift-JIS
      return {{0x40, 0x7E}, {0x80, 0xFC}};
    case 949:  // Unified Hangul Code
      return {{0x41, 0x5A}, {0x61, 0x7A}, {0x81, 0xFE}};
    case 950:  // Big5
      return {{0x40, 0x7E}, {0xA1, 0xFE}};
    default:  // 936 (GBK), and the widest of them for any other
      return {{0x40, 0x7E}, {0x80, 0xFE}};
  }
}

TLayout LayoutOf(unsigned CodePage) {
  TLayout Layout;
  CPINFO Info{};
  if (!GetCPInfo(CodePage, &Info) || Info.MaxCharSize != 2) return Layout;
  for (int I = 0; I + 1 < MAX_LEADBYTES && Info.LeadByte[I] != 0; I += 2)
    for (unsigned Byte = Info.LeadByte[I]; Byte <= Info.LeadByte[I + 1]; ++Byte)
      Layout.Lead[Byte] = true;
  for (const TByteRange Range : TrailBytes(CodePage))
    for (unsigned Byte = Range.First; Byte <= Range.Last; ++Byte)
      Layout.Trail[Byte] = true;
  return Layout;
}

// Size bytes of whole characters as UTF-16 in Out, which has room for twice as many units;
// returns the units written.
std::size_t ToUtf16(unsigned CodePage, const unsigned char* Bytes, std::size_t Size,
                    char16_t* Out) {
  if (Size == 0) return 0;
  const int Units =
      MultiByteToWideChar(CodePage, 0, reinterpret_cast<const char*>(Bytes), static_cast<int>(Size),
                          reinterpret_cast<wchar_t*>(Out), static_cast<int>(2 * Size));
  if (Units > 0) return static_cast<std::size_t>(Units);
  // Only a code page the system does not have fails; its bytes still count.
  std::fill(Out, Out + Size, u'\uFFFD');
  return Size;
}

#else

TLayout LayoutOf(unsigned) {
  return {};
}

// Windows-1252 for 0x80..0x9F; its five unassigned bytes map to the C1 controls of the same
// value, so that every byte decodes to something.
constexpr std::array<char16_t, 32> Cp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::size_t ToUtf16(unsigned, const unsigned char* Bytes, std::size_t Size, char16_t* Out) {
  for (std::size_t I = 0; I < Size; ++I) {
    const unsigned char Byte = Bytes[I];
    Out[I] = Byte >= 0x80 && Byte < 0xA0 ? Cp1252High[Byte - 0x80] : char16_t{Byte};
  }
  return Size;
}

#endif

std::size_t ToUtf8(const char16_t* Units, std::size_t Count, char* Out);

// The table of a code page whose every byte is a character of its own, made from what the
// system's decoding gives each byte alone; nothing for another code page.
std::optional<TByteTable> ByteTableOf(unsigned CodePage) {
#if defined(_WIN32)
  // Double-byte code pages have lead bytes; 1258 (Vietnamese) may join a letter and the mark
  // after it into one character, which decoding byte by byte would not.
  const TLayout Layout = LayoutOf(CodePage);
  if (CodePage == 1258 ||
      std::find(Layout.Lead.begin(), Layout.Lead.end(), true) != Layout.Lead.end())
    return std::nullopt;
#endif
  TByteTable Table;
  for (unsigned Byte = 0x80; Byte <= 0xFF; ++Byte) {
    const auto Value = static_cast<unsigned char>(Byte);
    std::array<char16_t, 2> Units{};
    if (ToUtf16(CodePage, &Value, 1, Units.data()) != 1) return std::nullopt;
    Table.Length[Byte - 0x80] =
        static_cast<unsigned char>(ToUtf8(Units.data(), 1, Table.Utf8[Byte - 0x80].data()));
  }
  return Table;
}

// The UTF-8 of Count units of UTF-16, written to Out unless it is null; returns its length. A
// surrogate without its other half becomes U+FFFD, so that the result is valid UTF-8.
std::size_t ToUtf8(const char16_t* Units, std::size_t Count, char* Out) {
  std::size_t Length = 0;
  for (std::size_t I = 0; I < Count; ++I) {
    char32_t Code = Units[I];
    if (Code >= 0xD800 && Code <= 0xDFFF) {
      const bool Pair =
          Code < 0xDC00 && I + 1 < Count && Units[I + 1] >= 0xDC00 && Units[I + 1] <= 0xDFFF;
      Code = Pair ? 0x10000 + ((Code - 0xD800) << 10) + (Units[++I] - 0xDC00) : 0xFFFD;
    }
    const std::size_t Bytes = Code < 0x80 ? 1 : Code < 0x800 ? 2 : Code < 0x10000 ? 3 : 4;
    if (Out) {
      char* At = Out + Length;
      if (Bytes == 1) {
        At[0] = static_cast<char>(Code);
      } else {
        for (std::size_t K = Bytes - 1; K > 0; --K, Code >>= 6)
          At[K] = static_cast<char>(0x80 | (Code & 0x3F));
        At[0] = static_cast<char>(((0xFF00 >> Bytes) & 0xFF) | Code);
      }
    }
    Length += Bytes;
  }
  return Length;
}

// Text of one code page to UTF-8. A byte below 0x80 that starts a character is ASCII in every
// ANSI code page and is its own UTF-8, so long runs of them are copied; the system decodes the
// rest, a stretch of whole characters at a time.
class TDecoder {
 public:
  explicit TDecoder(unsigned CodePage) : CodePage(CodePage), Layout(LayoutOf(CodePage)) {
    DoubleByte = std::find(Layout.Lead.begin(), Layout.Lead.end(), true) != Layout.Lead.end();
  }

  // The first place at or after Near where Bytes can be cut with no character cut in two:
  // after a byte below 0x40, which is never part of a two-byte character.
  std::size_t CutAtOrAfter(const unsigned char* Bytes, std::size_t Size, std::size_t Near) const {
    if (!DoubleByte || Near == 0) return Near;
    for (std::size_t I = Near; I < Size; ++I)
      if (Bytes[I - 1] < 0x40) return I;
    return Size;
  }

  // The UTF-8 of Bytes, which begin at a character, written to Out unless it is null; returns
  // its length.
  std::size_t Decode(const unsigned char* Bytes, std::size_t Size, char* Out) const {
    // A stretch ends at most a short run of ASCII past Stretch bytes.
    std::array<char16_t, 2 * (Stretch + LongAscii)> Units{};
    std::size_t Length = 0;
    const auto Put = [&](std::size_t Start, std::size_t End) {
      const std::size_t Count = ToUtf16(CodePage, Bytes + Start, End - Start, Units.data());
      Length += ToUtf8(Units.data(), Count, Out ? Out + Length : nullptr);
    };
    std::size_t I = 0;
    while (I < Size) {
      const std::size_t Ascii = UnitScan::AsciiEnd(Bytes, Size, I);
      if (Out) std::memcpy(Out + Length, Bytes + I, Ascii - I);
      Length += Ascii - I;
      I = Ascii;
      const std::size_t Start = I;
      while (I < Size && I - Start < Stretch) {
        if (Bytes[I] < 0x80) {
          // Short runs of ASCII (commas, spaces, line breaks) go to the system with the rest.
          const std::size_t End = UnitScan::AsciiEnd(Bytes, std::min(Size, I + LongAscii), I);
          if (End - I >= LongAscii) break;
          I = End;
        } else if (!Layout.Lead[Bytes[I]]) {
          ++I;
        } else if (I + 1 < Size && Layout.Trail[Bytes[I + 1]]) {
          I += 2;
        } else {
          break;
        }
      }
      Put(Start, I);
      if (I < Size && Layout.Lead[Bytes[I]] && !(I + 1 < Size && Layout.Trail[Bytes[I + 1]])) {
        const char16_t Replacement = u'\uFFFD';  // a lead byte alone
        Length += ToUtf8(&Replacement, 1, Out ? Out + Length : nullptr);
        ++I;
      }
    }
    return Length;
  }

 private:
  // Bytes handed to the system at once, decoded into a buffer on the stack.
  static constexpr std::size_t Stretch = 4096;
  // A run of ASCII at least this long is copied rather than handed to the system.
  static constexpr std::size_t LongAscii = 32;

  unsigned CodePage;
  TLayout Layout;
  bool DoubleByte = false;
};

// Text of a code page of one byte a character to UTF-8, written backward a stretch at a time,
// each stretch's text made on the stack before it is put. Final, and never deleted through its
// base, whose destructor is protected.
// NOLINTNEXTLINE(cppcoreguidelines-virtual-class-destructor)
class TSingleByte final : public TLengthening {
 public:
  explicit TSingleByte(const TByteTable& Table) noexcept : Table(Table) {}

  // How many bytes longer the UTF-8 of Bytes is than they are.
  std::size_t Extra(const unsigned char* Bytes, std::size_t Size) const noexcept {
    return SingleByteText::Extra(Bytes, Size, Table);
  }

  void Write(std::size_t /*Piece*/, const unsigned char* Bytes, std::size_t Size,
             TBackwardWriter& Out) const override {
    constexpr std::size_t Stretch = 4096;
    std::array<char, SingleByteText::MostUtf8(Stretch)> Text{};
    for (std::size_t End = Size; End > 0;) {
      const std::size_t Start = End > Stretch ? End - Stretch : 0;
      // The stretch before, next to be read, is one the processor does not see coming.
      for (std::size_t At = Start > Stretch ? Start - Stretch : 0; At < Start; At += 64)
        __builtin_prefetch(Bytes + At);
      Out.Put(Text.data(), SingleByteText::ToUtf8(Bytes + Start, End - Start, Table, Text.data()));
      End = Start;
    }
  }

 private:
  const TByteTable& Table;
};

}  // namespace

unsigned AnsiCodePage() noexcept {
#if defined(_WIN32)
  return GetACP();
#else
  return 1252;
#endif
}

TTextBuffer DecodeCodePage(unsigned CodePage, TFileBytes File) {
  const auto* Bytes = static_cast<const unsigned char*>(File.Block.Get());
  const std::size_t Size = File.Size;
  const std::size_t Shares = Parallel::SharesFor(Size, Parallel::BytesPerShare);
  std::vector<std::size_t> Cuts(Shares + 1, Size);
  Cuts[0] = 0;

  // One byte a character: measured, then written where the bytes are (see Lengthening.h).
  if (const std::optional<TByteTable> Table = ByteTableOf(CodePage)) {
    const TSingleByte Decoder(*Table);
    for (std::size_t Share = 1; Share < Shares; ++Share)
      Cuts[Share] = Parallel::ShareStart(Size, Shares, Share);
    std::vector<std::size_t> Lengths(Shares);
    Parallel::ForEachShare(Shares, [&](std::size_t Share) {
      const std::size_t Length = Cuts[Share + 1] - Cuts[Share];
      Lengths[Share] = Length + Decoder.Extra(Bytes + Cuts[Share], Length);
    });
    return LengthenText(std::move(File), 0, Cuts, Lengths, Decoder);
  }

  // Two passes over the same shares: the first measures each share's UTF-8, the second writes
  // it where the shares before it end, in a block of its own.
  const TDecoder Decoder(CodePage);
  for (std::size_t Share = 1; Share < Shares; ++Share)
    Cuts[Share] = Decoder.CutAtOrAfter(
        Bytes, Size, std::max(Parallel::ShareStart(Size, Shares, Share), Cuts[Share - 1]));
  std::vector<std::size_t> Starts(Shares + 1, 0);
  Parallel::ForEachShare(Shares, [&](std::size_t Share) {
    Starts[Share + 1] = Decoder.Decode(Bytes + Cuts[Share], Cuts[Share + 1] - Cuts[Share], nullptr);
  });
  for (std::size_t Share = 0; Share < Shares; ++Share)
    Starts[Share + 1] += Starts[Share];
  const std::size_t Length = Starts[Shares];
  TLargeBlock Block(Length + UnitScan::ReadAhead);
  char* Text = static_cast<char*>(Block.Get());
  Parallel::ForEachShare(Shares, [&](std::size_t Share) {
    Decoder.Decode(Bytes + Cuts[Share], Cuts[Share + 1] - Cuts[Share], Text + Starts[Share]);
  });
  std::memset(Text + Length, 0, UnitScan::ReadAhead);
  return {std::move(Block), 0, Length, TTextForm::Utf8};
}
