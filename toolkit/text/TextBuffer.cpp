/*
 * Converts a view to a QString. UTF-16 units are copied as they are. UTF-8 is decoded, and when
 * the bytes begin with a byte-order mark, a decoder that keeps it as U+FEFF is used.
 */
#include "toolkit/text/TextBuffer.h"

#include <QStringDecoder>

QString TTextView::ToString() const {
  if (Form == TTextForm::Utf8) {
    const std::string_view Bytes = Utf8();
    // QString::fromUtf8 drops a leading U+FEFF, but inside a text it is a character.
    if (Bytes.starts_with("\xEF\xBB\xBF")) {
      QStringDecoder Decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom |
                                                       QStringDecoder::Flag::Stateless);
      return Decoder.decode(QByteArrayView(Bytes.data(), static_cast<qsizetype>(Bytes.size())));
    }
    return QString::fromUtf8(Bytes.data(), static_cast<qsizetype>(Bytes.size()));
  }
  return QString(reinterpret_cast<const QChar*>(Data), static_cast<qsizetype>(Units));
}
