#include "toolkit/text/TextDecoding.h"

#include <QStringDecoder>
#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "toolkit/text/CodePage.h"
#include "toolkit/text/Parallel.h"

namespace {

constexpr unsigned Utf8CodePage = 65001;

// UTF-8 with invalid sequences, after a mark or on a UTF-8 system: Qt's decoder replaces each byte
// of them with U+FFFD, and the result is stored again as (now valid) UTF-8.
TTextBuffer RepairUtf8(const unsigned char* Bytes, std::size_t Size) {
  QStringDecoder Decoder(QStringDecoder::Utf8,
                         QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
  const QString Text = Decoder.decode(
      QByteArrayView(reinterpret_cast<const char*>(Bytes), static_cast<qsizetype>(Size)));
  const QByteArray Repaired = Text.toUtf8();
  const auto Length = static_cast<std::size_t>(Repaired.size());
  TLargeBlock Block(Length + UnitScan::ReadAhead);
  std::memcpy(Block.Get(), Repaired.constData(), Length);
  std::memset(static_cast<char*>(Block.Get()) + Length, 0, UnitScan::ReadAhead);
  return {std::move(Block), 0, static_cast<std::size_t>(Repaired.size()), TTextForm::Utf8};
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

// IsValidUtf8 on several threads. The bytes are cut where a character may start (any byte but
// a continuation byte), so that every valid character lies whole in one share, and a sequence
// cut short by a cut is cut short in its share too.
bool IsValidUtf8InShares(const unsigned char* Bytes, std::size_t Size) {
  const std::size_t Shares = Parallel::SharesFor(Size, Parallel::BytesPerShare);
  if (Shares == 1) return IsValidUtf8(Bytes, Size);
  const auto CutAt = [&](std::size_t Share) {
    std::size_t Cut = Parallel::ShareStart(Size, Shares, Share);
    while (Cut > 0 && Cut < Size && (Bytes[Cut] & 0xC0) == 0x80)
      ++Cut;
    return Cut;
  };
  std::vector<char> Valid(Shares, 0);
  Parallel::ForEachShare(Shares, [&](std::size_t Share) {
    const std::size_t Start = CutAt(Share), End = CutAt(Share + 1);
    Valid[Share] = IsValidUtf8(Bytes + Start, End - Start) ? 1 : 0;
  });
  return std::all_of(Valid.begin(), Valid.end(), [](char Ok) { return Ok != 0; });
}

}  // namespace

bool IsValidUtf8(const unsigned char* Bytes, std::size_t Size) noexcept {
  std::size_t I = 0;
  while (I < Size) {
    // Most text is ASCII: skip it sixteen bytes at a time.
#if defined(ZELK_SSE2)
    while (I + 16 <= Size) {
      const auto High = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Bytes + I))));
      if (High != 0) {
        I += static_cast<std::size_t>(UnitScan::LowestBit(High));
        break;
      }
      I += 16;
    }
#endif
    if (I >= Size) break;
    const unsigned char Lead = Bytes[I];
    if (Lead < 0x80) {
      ++I;
      continue;
    }
    std::size_t Length = 0;
    unsigned char Low = 0x80, High = 0xBF;  // allowed range of the second byte
    if (Lead >= 0xC2 && Lead <= 0xDF) {
      Length = 2;
    } else if (Lead >= 0xE0 && Lead <= 0xEF) {
      Length = 3;
      if (Lead == 0xE0) Low = 0xA0;
      if (Lead == 0xED) High = 0x9F;
    } else if (Lead >= 0xF0 && Lead <= 0xF4) {
      Length = 4;
      if (Lead == 0xF0) Low = 0x90;
      if (Lead == 0xF4) High = 0x8F;
    } else {
      return false;
    }
    if (Size - I < Length) return false;
    if (Bytes[I + 1] < Low || Bytes[I + 1] > High) return false;
    for (std::size_t K = 2; K < Length; ++K)
      if ((Bytes[I + K] & 0xC0) != 0x80) return false;
    I += Length;
  }
  return true;
}

TTextBuffer DecodeFileText(TFileBytes File) {
  const auto* Bytes = static_cast<const unsigned char*>(File.Block.Get());
  const std::size_t Size = File.Size;
  if (Size >= 3 && Bytes[0] == 0xEF && Bytes[1] == 0xBB && Bytes[2] == 0xBF) {
    if (!IsValidUtf8InShares(Bytes + 3, Size - 3)) return RepairUtf8(Bytes + 3, Size - 3);
    return {std::move(File.Block), 3, Size - 3, TTextForm::Utf8};
  }
  if (Size >= 2 && Bytes[0] == 0xFF && Bytes[1] == 0xFE) return Utf16Text(std::move(File), false);
  if (Size >= 2 && Bytes[0] == 0xFE && Bytes[1] == 0xFF) return Utf16Text(std::move(File), true);
  if (!IsValidUtf8InShares(Bytes, Size)) {
    const unsigned CodePage = AnsiCodePage();
    // A system whose 8-bit text is UTF-8 reads it as it reads a marked UTF-8 file.
    if (CodePage == Utf8CodePage) return RepairUtf8(Bytes, Size);
    return DecodeCodePage(CodePage, Bytes, Size);
  }
  return {std::move(File.Block), 0, Size, TTextForm::Utf8};
}
