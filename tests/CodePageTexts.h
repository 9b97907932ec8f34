#pragma once

#include <ostream>
#include <string_view>

// Two lines of comma-separated text in a language of each ANSI code page, as the bytes of that
// code page (made with Python's codecs) and as UTF-8. The double-byte texts have second bytes
// that are ASCII punctuation on their own (0x5C, 0x5B, 0x5F): 表, ソ, 許, 功, 蓋.
struct TCodePageText {
  unsigned CodePage;
  const char* Locale;  // a Linux locale Wine gives this ANSI code page for
  std::string_view Bytes;
  std::string_view Utf8;
  friend void PrintTo(const TCodePageText& Text, std::ostream* Out) {
    *Out << "code page " << Text.CodePage;
  }
};

inline constexpr TCodePageText CodePageTexts[] = {
    {1252, "en_US", "Zo\xEB,\x80 5\r\nM\xFCller,Z\xFCrich\r\n", "Zoë,€ 5\r\nMüller,Zürich\r\n"},
    {1251, "ru_RU",
     "\xCC\xEE\xF1\xEA\xE2\xE0,\xA8\xEB\xEA\xE0\r\n\xF9\xE8,\xC1\xEE\xF0\xF9 \xB9"
     "1\r\n",
     "Москва,Ёлка\r\nщи,Борщ №1\r\n"},
    {1253, "el_GR", "\xC1\xE8\xDE\xED\xE1,\xD9\xEC\xDD\xE3\xE1\r\n\xDC\xEB\xF6\xE1,\xC0\r\n",
     "Αθήνα,Ωμέγα\r\nάλφα,ΐ\r\n"},
    {932, "ja_JP", "\x93\x8C\x8B\x9E,\x95\x5C\x8E\xA6\r\n\x83\x5C\x81[\x83X,\xB1\xB2\xB3\r\n",
     "東京,表示\r\nソース,ｱｲｳ\r\n"},
    {936, "zh_CN", "\xB1\xB1\xBE\xA9,\xD6\xD0\xCE\xC4\r\n\xBC\xF2\xCC\xE5,\xBA\xBA\xD7\xD6\r\n",
     "北京,中文\r\n简体,汉字\r\n"},
    {949, "ko_KR", "\xBC\xAD\xBF\xEF,\xC7\xD1\xB1\xB9\xBE\xEE\r\n\xB3\xAA\xB6\xF3,\xB8\xBB\r\n",
     "서울,한국어\r\n나라,말\r\n"},
    {950, "zh_TW", "\xBBO\xA5_,\xB3\x5C\xA5\x5C\xBB\x5C\r\n\xA4\xA4\xA4\xE5,\xA6r\r\n",
     "臺北,許功蓋\r\n中文,字\r\n"},
};
