/*
 * Converts paths between system bytes and text. Well-formed UTF-8 characters are decoded as usual.
 * Any byte that starts none becomes a lone surrogate from U+DC80 to U+DCFF; PathToSystem turns it
 * back into that byte, and PathToShow shows it as U+FFFD.
 */
#include "toolkit/text/SystemPath.h"

#include "toolkit/text/TextDecoding.h"

namespace {

constexpr char16_t KeptByteBase = 0xDC00;  // plus the byte, from 0x80 on

bool IsKeptByte(char16_t Unit) noexcept {
  return Unit >= KeptByteBase + 0x80 && Unit <= KeptByteBase + 0xFF;
}

}  // namespace

QString PathFromSystem(QByteArrayView Bytes) {
  QString Text;
  Text.reserve(Bytes.size());
  const auto* Data = reinterpret_cast<const unsigned char*>(Bytes.data());
  for (qsizetype At = 0; At < Bytes.size();) {
    const auto Length = static_cast<qsizetype>(
        Utf8CharacterAt(Data + At, static_cast<std::size_t>(Bytes.size() - At)));
    // A length of 0 means no well-formed character starts here, so this one byte is kept alone
    // (0xE9 becomes U+DCE9) and the next byte is looked at afresh.
    if (Length == 0) {
      Text += QChar(static_cast<char16_t>(KeptByteBase + Data[At]));
      ++At;
      continue;
    }
    Text += QString::fromUtf8(Bytes.sliced(At, Length));
    At += Length;
  }
  return Text;
}

QByteArray PathToSystem(const QString& Path) {
  QByteArray Bytes;
  Bytes.reserve(Path.size());
  qsizetype Plain = 0;  // where the text not yet encoded starts
  // Runs of units between kept bytes are encoded with one toUtf8 call each, not unit by unit.
  for (qsizetype At = 0; At < Path.size(); ++At) {
    if (!IsKeptByte(Path[At].unicode())) continue;
    Bytes += QStringView(Path).sliced(Plain, At - Plain).toUtf8();
    Bytes += static_cast<char>(Path[At].unicode() - KeptByteBase);
    Plain = At + 1;
  }
  Bytes += QStringView(Path).sliced(Plain).toUtf8();
  return Bytes;
}

QString PathToShow(const QString& Path) {
  QString Shown = Path;
  for (QChar& Unit : Shown)
    if (IsKeptByte(Unit.unicode())) Unit = QChar::ReplacementCharacter;
  return Shown;
}
