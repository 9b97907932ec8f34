#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "toolkit/text/LargeBlock.h"

// Decoded text is kept in one of two forms: UTF-8 (always valid, so that any slice cut at an
// ASCII character decodes on its own) or UTF-16 in the machine's byte order. Keeping an 8-bit
// file in its 8-bit form halves the memory a load needs.
enum class TTextForm : std::uint8_t { Utf8, Utf16 };

// A run of text in either form, borrowed from whatever holds it.
struct TTextView {
  const void* Data = nullptr;
  std::size_t Units = 0;
  TTextForm Form = TTextForm::Utf8;

  bool IsEmpty() const noexcept { return Units == 0; }
  std::string_view Utf8() const noexcept { return {static_cast<const char*>(Data), Units}; }
  std::u16string_view Utf16() const noexcept { return {static_cast<const char16_t*>(Data), Units}; }
  // The first Most units or fewer, cut where no character is cut in two.
  TTextView Prefix(std::size_t Most) const noexcept;
  // The text as the toolkit's string type.
  QString ToString() const;
  static TTextView Of(const QString& Text) noexcept {
    return {Text.utf16(), static_cast<std::size_t>(Text.size()), TTextForm::Utf16};
  }
};

inline TTextView TTextView::Prefix(std::size_t Most) const noexcept {
  if (Units <= Most) return *this;
  std::size_t Cut = Most;
  if (Form == TTextForm::Utf8) {
    // Back to the lead byte of the character that would be cut, at most three bytes back.
    const auto* Bytes = static_cast<const unsigned char*>(Data);
    for (int Back = 0; Back < 3 && Cut > 0 && (Bytes[Cut] & 0xC0) == 0x80; ++Back)
      --Cut;
  } else if (Cut > 0) {
    const char16_t Last = static_cast<const char16_t*>(Data)[Cut - 1];
    if (Last >= 0xD800 && Last < 0xDC00) --Cut;  // a high surrogate, parted from its pair
  }
  return {Data, Cut, Form};
}

// Owns decoded text: Units code units of the given form in a large block, followed by at
// least 16 readable bytes, so that scans may read ahead of the text's end.
class TTextBuffer {
 public:
  TTextBuffer() = default;
  TTextBuffer(TLargeBlock Storage, std::size_t FirstByte, std::size_t UnitCount, TTextForm Kind)
      : Block(std::move(Storage)), Offset(FirstByte), Count(UnitCount), Kind(Kind) {}

  TTextForm Form() const noexcept { return Kind; }
  std::size_t Units() const noexcept { return Count; }
  void Truncate(std::size_t UnitCount) noexcept {
    if (UnitCount < Count) Count = UnitCount;
  }
  char* Utf8() noexcept { return static_cast<char*>(Block.Get()) + Offset; }
  char16_t* Utf16() noexcept {
    return reinterpret_cast<char16_t*>(static_cast<char*>(Block.Get()) + Offset);
  }
  // Units [Start, Start + Length) as a view.
  TTextView View(std::size_t Start, std::size_t Length) const noexcept {
    const char* Base = static_cast<const char*>(Block.Get()) + Offset;
    return {Base + Start * (Kind == TTextForm::Utf8 ? 1 : 2), Length, Kind};
  }

 private:
  TLargeBlock Block;
  std::size_t Offset = 0;
  std::size_t Count = 0;
  TTextForm Kind = TTextForm::Utf8;
};
