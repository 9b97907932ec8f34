// Writes the benchmark's input: the lines of one shape, the same on every machine (a seed and a
// random generator of our own), into one or more files at once, each in its own form: UTF-8
// with LF, UTF-8 with CR LF, UTF-16 LE with a byte-order mark, UTF-8 with a byte-order mark and
// one invalid byte (a file that needs repair), or Windows-1252 with LF. The files of one shape
// and line count hold the same text whatever their form, but for the invalid byte and the
// characters Windows-1252 lacks, which it writes as "?".
//
//   zelk_generate SHAPE LINES FORM=FILE...
//
// SHAPE is typical, 4byte, 19byte, empty, 1000fields, longline:BYTES (the long line's length),
// greek-cyrillic or cjk; FORM is lf, crlf, utf16le, repair or cp1252.

#include <QFile>
#include <QStringEncoder>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

enum class TShape : std::uint8_t {
  Typical,
  Digits,
  TimeValue,
  Empty,
  WideRows,
  LongLine,
  GreekCyrillic,
  Cjk
};

// Changing anything below that alters the bytes written must change the generator's version in
// bench/bench.py, so that cached files from an older generator are written anew.
constexpr std::uint64_t Seed = 0x5A454C4B2024ULL;

// A small generator of our own: the standard library's distributions differ between
// implementations, and the files must be the same everywhere.
class TRandom {
 public:
  explicit TRandom(std::uint64_t Start) : State(Start) {}
  std::uint64_t Next() noexcept {
    std::uint64_t Z = (State += 0x9E3779B97F4A7C15ULL);
    Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBULL;
    return Z ^ (Z >> 31);
  }
  std::uint32_t Below(std::uint32_t Limit) noexcept {
    return static_cast<std::uint32_t>(((Next() >> 32) * Limit) >> 32);
  }
  bool OneIn(std::uint32_t Odds) noexcept { return Below(Odds) == 0; }
  template <typename T, std::size_t N>
  const T& Pick(const std::array<T, N>& Pool) noexcept {
    return Pool[Below(static_cast<std::uint32_t>(N))];
  }

 private:
  std::uint64_t State;
};

using namespace std::string_view_literals;

constexpr std::array FirstNames = {
    "Anna"sv,    "Ben"sv,   "Clara"sv, "David"sv,  "Emma"sv,  "Felix"sv,   "Greta"sv,  "Hugo"sv,
    "Ida"sv,     "Jonas"sv, "Karin"sv, "Lars"sv,   "Marie"sv, "Nils"sv,    "Olivia"sv, "Paul"sv,
    "Rosa"sv,    "Sven"sv,  "Tilda"sv, "Ulrich"sv, "Vera"sv,  "Walter"sv,  "Xenia"sv,  "Yusuf"sv,
    "Zoe"sv,     "Alice"sv, "Bruno"sv, "Carla"sv,  "Diego"sv, "Elena"sv,   "Frank"sv,  "Hanna"sv,
    "Ivan"sv,    "Julia"sv, "Kevin"sv, "Laura"sv,  "Mario"sv, "Nora"sv,    "Oscar"sv,  "Petra"sv,
    "Quentin"sv, "Rita"sv,  "Simon"sv, "Tom"sv,    "Ute"sv,   "Victor"sv,  "Wanda"sv,  "Lea"sv,
    "Max"sv,     "Mia"sv,   "Noah"sv,  "Sofia"sv,  "Luca"sv,  "Martina"sv, "Peter"sv,  "Sara"sv,
    "Thomas"sv,  "Eva"sv,   "Jan"sv,   "Maja"sv,   "Adam"sv,  "Linda"sv,   "Erik"sv,   "Ines"sv};

constexpr std::array LastNames = {
    "Schmidt"sv,  "Meyer"sv,   "Weber"sv,    "Wagner"sv,   "Becker"sv,  "Hoffmann"sv,  "Koch"sv,
    "Richter"sv,  "Klein"sv,   "Wolf"sv,     "Neumann"sv,  "Schwarz"sv, "Martin"sv,    "Bernard"sv,
    "Dubois"sv,   "Thomas"sv,  "Robert"sv,   "Petit"sv,    "Garcia"sv,  "Lopez"sv,     "Martinez"sv,
    "Sanchez"sv,  "Perez"sv,   "Gomez"sv,    "Rossi"sv,    "Russo"sv,   "Ferrari"sv,   "Bianchi"sv,
    "Romano"sv,   "Colombo"sv, "Jansen"sv,   "Visser"sv,   "Smit"sv,    "Bakker"sv,    "Nowak"sv,
    "Kowalski"sv, "Novak"sv,   "Horvat"sv,   "Nagy"sv,     "Toth"sv,    "Johansson"sv, "Larsson"sv,
    "Nielsen"sv,  "Hansen"sv,  "Virtanen"sv, "Korhonen"sv, "Smith"sv,   "Jones"sv,     "Williams"sv,
    "Brown"sv,    "Taylor"sv,  "Wilson"sv,   "Evans"sv,    "Walker"sv,  "Murphy"sv,    "Kelly"sv,
    "Silva"sv,    "Santos"sv,  "Costa"sv,    "Oliveira"sv, "Yilmaz"sv,  "Kaya"sv,      "Popescu"sv,
    "Ionescu"sv};

// Some written as their towns write them, beyond Latin-1 included.
constexpr std::array Cities = {
    "Berlin, DE"sv,    "München, DE"sv,  "Köln, DE"sv,      "Zürich, CH"sv,    "Genève, CH"sv,
    "Wien, AT"sv,      "Paris, FR"sv,    "Besançon, FR"sv,  "Montréal, CA"sv,  "Toronto, CA"sv,
    "São Paulo, BR"sv, "Kraków, PL"sv,   "Łódź, PL"sv,      "Gdańsk, PL"sv,    "Warszawa, PL"sv,
    "Göteborg, SE"sv,  "Malmö, SE"sv,    "Stockholm, SE"sv, "Reykjavík, IS"sv, "Málaga, ES"sv,
    "A Coruña, ES"sv,  "Madrid, ES"sv,   "Porto, PT"sv,     "Lisboa, PT"sv,    "Brno, CZ"sv,
    "Plzeň, CZ"sv,     "Praha, CZ"sv,    "Budapest, HU"sv,  "Győr, HU"sv,      "Oslo, NO"sv,
    "Tromsø, NO"sv,    "Aarhus, DK"sv,   "Dublin, IE"sv,    "London, GB"sv,    "Leeds, GB"sv,
    "Roma, IT"sv,      "Milano, IT"sv,   "Amsterdam, NL"sv, "Rotterdam, NL"sv, "Bruxelles, BE"sv,
    "Liège, BE"sv,     "New York, US"sv, "Chicago, US"sv,   "San José, US"sv,  "Austin, US"sv,
    "Sydney, AU"sv,    "Košice, SK"sv,   "Ljubljana, SI"sv, "Zagreb, HR"sv,    "Helsinki, FI"sv,
    "Tallinn, EE"sv,   "Vilnius, LT"sv,  "İzmir, TR"sv,     "Ankara, TR"sv,    "Cluj-Napoca, RO"sv,
    "Sofia, BG"sv};

// A rare few in scripts that are not Latin at all.
constexpr std::array OtherScriptNames = {"Αλέξης"sv, "Ελένη"sv, "Дмитрий"sv, "Ольга"sv};

constexpr std::array Words = {
    "red"sv,      "blue"sv,   "green"sv,   "black"sv,   "white"sv,       "large"sv, "small"sv,
    "medium"sv,   "cotton"sv, "wool"sv,    "steel"sv,   "oak"sv,         "glass"sv, "organic"sv,
    "recycled"sv, "boxed"sv,  "fragile"sv, "express"sv, "gift"sv,        "café"sv,  "crème"sv,
    "naïve"sv,    "sale"sv,   "new"sv,     "used"sv,    "refurbished"sv, "spare"sv, "pack of 6"sv};

constexpr std::array Statuses = {"open"sv,      "paid"sv,     "shipped"sv, "delivered"sv,
                                 "cancelled"sv, "returned"sv, "on hold"sv};

constexpr std::array Currencies = {"EUR"sv, "USD"sv, "GBP"sv, "CHF"sv,
                                   "SEK"sv, "PLN"sv, "CZK"sv, "DKK"sv};

// Text of the other scripts' files: Greek and Cyrillic in one pool each field draws from, and
// Chinese, Japanese and Korean in another. Every character that is not ASCII is a letter, as
// the letter count below takes it.
struct TScriptPools {
  std::array<std::string_view, 16> FirstNames, LastNames, Cities;
  std::array<std::string_view, 24> Words;
  std::array<std::string_view, 8> Statuses;
};

constexpr TScriptPools GreekCyrillic = {
    {"Αλέξης"sv, "Ελένη"sv, "Γιώργος"sv, "Μαρία"sv, "Νίκος"sv, "Σοφία"sv, "Δημήτρης"sv,
     "Κατερίνα"sv, "Дмитрий"sv, "Ольга"sv, "Иван"sv, "Анна"sv, "Сергей"sv, "Наталья"sv, "Алексей"sv,
     "Елена"sv},
    {"Παπαδόπουλος"sv, "Γεωργίου"sv, "Οικονόμου"sv, "Νικολάου"sv, "Βασιλείου"sv, "Καραγιάννης"sv,
     "Αθανασίου"sv, "Παππάς"sv, "Иванов"sv, "Смирнов"sv, "Кузнецов"sv, "Попов"sv, "Петрова"sv,
     "Соколов"sv, "Новикова"sv, "Фёдоров"sv},
    {"Αθήνα, GR"sv, "Θεσσαλονίκη, GR"sv, "Πάτρα, GR"sv, "Ηράκλειο, GR"sv, "Λευκωσία, CY"sv,
     "Λεμεσός, CY"sv, "Βόλος, GR"sv, "Ιωάννινα, GR"sv, "Москва, RU"sv, "Санкт-Петербург, RU"sv,
     "Новосибирск, RU"sv, "Київ, UA"sv, "Минск, BY"sv, "София, BG"sv, "Белград, RS"sv,
     "Алматы, KZ"sv},
    {"κόκκινο"sv,   "μπλε"sv,    "πράσινο"sv, "μαύρο"sv,  "λευκό"sv,   "μεγάλο"sv,
     "μικρό"sv,     "βαμβάκι"sv, "μαλλί"sv,   "γυαλί"sv,  "δώρο"sv,    "εύθραυστο"sv,
     "красный"sv,   "синий"sv,   "зелёный"sv, "чёрный"sv, "белый"sv,   "большой"sv,
     "маленький"sv, "хлопок"sv,  "шерсть"sv,  "сталь"sv,  "подарок"sv, "набор из 6"sv},
    {"ανοιχτή"sv, "πληρωμένη"sv, "απεσταλμένη"sv, "ακυρωμένη"sv, "открыт"sv, "оплачен"sv,
     "доставлен"sv, "возвращён"sv}};

constexpr TScriptPools Cjk = {
    {"伟"sv, "芳"sv, "秀英"sv, "敏"sv, "静"sv, "丽娟"sv, "强"sv, "志明"sv, "太郎"sv, "花子"sv,
     "翔太"sv, "結衣"sv, "美咲"sv, "민준"sv, "서연"sv, "지훈"sv},
    {"王"sv, "李"sv, "张"sv, "刘"sv, "陈"sv, "杨"sv, "黄"sv, "欧阳"sv, "佐藤"sv, "鈴木"sv, "高橋"sv,
     "田中"sv, "渡辺"sv, "김"sv, "이"sv, "박"sv},
    {"北京, CN"sv, "上海, CN"sv, "广州, CN"sv, "深圳, CN"sv, "成都, CN"sv, "杭州, CN"sv,
     "東京, JP"sv, "大阪, JP"sv, "京都, JP"sv, "名古屋, JP"sv, "札幌, JP"sv, "福岡, JP"sv,
     "서울, KR"sv, "부산, KR"sv, "台北, TW"sv, "香港, HK"sv},
    {"红色"sv, "蓝色"sv, "绿色"sv,   "黑色"sv,   "白色"sv, "大号"sv, "小号"sv, "中号"sv,
     "纯棉"sv, "羊毛"sv, "不锈钢"sv, "橡木"sv,   "玻璃"sv, "有机"sv, "再生"sv, "盒装"sv,
     "易碎"sv, "快递"sv, "礼品"sv,   "新しい"sv, "限定"sv, "中古"sv, "세일"sv, "六件装"sv},
    {"待付款"sv, "已付款"sv, "已发货"sv, "已送达"sv, "已取消"sv, "已退货"sv, "保留中"sv,
     "発送済み"sv}};

// Accented forms of an ASCII letter, used to mark a few letters of names.
std::string_view Accented(char Letter, TRandom& Random) {
  static const std::map<char, std::array<std::string_view, 3>> Forms = {
      {'a', {"á", "ä", "å"}}, {'e', {"é", "è", "ë"}}, {'i', {"í", "ï", "ı"}},
      {'o', {"ö", "ó", "ő"}}, {'u', {"ü", "ú", "ů"}}, {'n', {"ñ", "ń", "ň"}},
      {'c', {"ç", "č", "ć"}}, {'s', {"ß", "š", "ś"}}, {'z', {"ž", "ź", "ż"}},
      {'l', {"ł", "ľ", "ł"}}, {'g', {"ğ", "ğ", "ğ"}}, {'r', {"ř", "ř", "ŕ"}}};
  const auto Found = Forms.find(Letter);
  if (Found == Forms.end()) return {};
  return Found->second[Random.Below(3)];
}

constexpr std::string_view Header =
    "id,code,date,time,first_name,last_name,city,amount,qty,description,status,currency,ratio";

// Builds one line at a time into a reused string.
class TLineMaker {
 public:
  // With Other, each name, town, word and status is taken from Other's pools OtherInFive times
  // in five; without it the line draws no more numbers than it always did, so that the typical
  // files keep their bytes.
  explicit TLineMaker(std::uint64_t StartSeed, const TScriptPools* Other = nullptr,
                      std::uint32_t OtherInFive = 0)
      : Random(StartSeed), Other(Other), OtherInFive(OtherInFive) {}

  void Make(std::uint64_t Index, std::string& Line) {
    Line.clear();
    if (Index == 0) {
      Line += Header;
      return;
    }
    Number(Line, Index);
    Line += ',';
    for (int K = 0; K < 6; ++K)
      Line += "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[Random.Below(36)];
    Line += ',';
    Date(Line);
    Line += ',';
    Padded(Line, Random.Below(24), 2);
    Line += ':';
    Padded(Line, Random.Below(60), 2);
    Line += ':';
    Padded(Line, Random.Below(60), 2);
    Line += ',';
    if (Foreign())
      Line += Random.Pick(Other->FirstNames);
    else if (Random.OneIn(2000))
      Line += Random.Pick(OtherScriptNames);
    else
      Name(Line, Random.Pick(FirstNames));
    Line += ',';
    if (Foreign())
      Line += Random.Pick(Other->LastNames);
    else
      Name(Line, Random.Pick(LastNames));
    Line += ",\"";
    Line += Foreign() ? Random.Pick(Other->Cities) : Random.Pick(Cities);
    Line += "\",";
    Amount(Line);
    Line += ',';
    Number(Line, 1 + Random.Below(Random.OneIn(10) ? 999 : 12));
    Line += ",\"";
    const std::uint32_t WordCount = 1 + Random.Below(3);
    for (std::uint32_t W = 0; W < WordCount; ++W) {
      if (W) Line += ", ";
      Line += Foreign() ? Random.Pick(Other->Words) : Random.Pick(Words);
    }
    Line += "\",";
    Line += Foreign() ? Random.Pick(Other->Statuses) : Random.Pick(Statuses);
    Line += ',';
    Line += Random.Pick(Currencies);
    Line += ",0.";
    Padded(Line, Random.Below(10000), 4);
  }

 private:
  static void Number(std::string& Line, std::uint64_t Value) {
    char Digits[24];
    int Count = 0;
    do {
      Digits[Count++] = static_cast<char>('0' + Value % 10);
      Value /= 10;
    } while (Value);
    while (Count)
      Line += Digits[--Count];
  }
  static void Padded(std::string& Line, std::uint32_t Value, int Width) {
    char Digits[12];
    for (int K = Width - 1; K >= 0; --K, Value /= 10)
      Digits[K] = static_cast<char>('0' + Value % 10);
    Line.append(Digits, static_cast<std::size_t>(Width));
  }
  void Date(std::string& Line) {
    static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int Month = static_cast<int>(Random.Below(12));
    int Limit = Days[Month];
    const std::uint32_t Year = 2014 + Random.Below(11);
    if (Month == 1 && Year % 4 == 0) ++Limit;
    Number(Line, Year);
    Line += '-';
    Padded(Line, static_cast<std::uint32_t>(Month + 1), 2);
    Line += '-';
    Padded(Line, 1 + Random.Below(static_cast<std::uint32_t>(Limit)), 2);
  }
  void Name(std::string& Line, std::string_view Plain) {
    for (const char Letter : Plain) {
      // About one letter in 30 of a name is accented where its letter has accented forms; with
      // the towns and words that gives about 2 % non-ASCII letters over the whole file.
      if (Random.OneIn(30)) {
        const std::string_view Form = Accented(Letter, Random);
        if (!Form.empty()) {
          Line += Form;
          continue;
        }
      }
      Line += Letter;
    }
  }
  void Amount(std::string& Line) {
    static constexpr std::uint32_t Scales[] = {100, 1000, 10000, 100000, 10000000};
    const std::uint32_t Cents = Random.Below(Scales[Random.Below(5)]);
    Number(Line, Cents / 100);
    Line += '.';
    Padded(Line, Cents % 100, 2);
  }

  bool Foreign() noexcept { return Other && Random.Below(5) < OtherInFive; }

  TRandom Random;
  const TScriptPools* Other;
  std::uint32_t OtherInFive;
};

// The other shapes' lines come from a stream of numbers of their own.
std::uint64_t SeedOf(TShape Shape) {
  return Seed + static_cast<std::uint64_t>(Shape);
}

constexpr std::string_view Alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";

void AppendPadded(std::string& Line, std::uint64_t Value, int Width) {
  char Digits[20];
  for (int K = Width - 1; K >= 0; --K, Value /= 10)
    Digits[K] = static_cast<char>('0' + Value % 10);
  Line.append(Digits, static_cast<std::size_t>(Width));
}

char Digit(TRandom& Random) {
  return static_cast<char>('0' + Random.Below(10));
}

constexpr std::string_view LongLineHeader = "a,b,c";

// Makes line Index of the file into Line, without its line break; called for each line in
// order.
using TMakeLine = std::function<void(std::uint64_t Index, std::string& Line)>;

// The long line is Length bytes without its break, which it has too, so that wc -l counts it as
// a line like any other.
TMakeLine LineMaker(TShape Shape, std::uint64_t Length) {
  TRandom Random(SeedOf(Shape));
  switch (Shape) {
    case TShape::Typical:
      return [Maker = TLineMaker(Seed)](std::uint64_t Index, std::string& Line) mutable {
        Maker.Make(Index, Line);
      };
    case TShape::Digits:
      return [Random](std::uint64_t, std::string& Line) mutable {
        Line.assign({Digit(Random), ',', Digit(Random)});
      };
    case TShape::TimeValue:
      // A log's pace: each line 1 to 30 ms after the one before, from midnight on.
      return [Random, Millis = std::uint64_t{0}](std::uint64_t, std::string& Line) mutable {
        Millis = (Millis + 1 + Random.Below(30)) % 86'400'000;
        Line.clear();
        AppendPadded(Line, Millis / 3'600'000, 2);
        Line += ':';
        AppendPadded(Line, Millis / 60'000 % 60, 2);
        Line += ':';
        AppendPadded(Line, Millis / 1000 % 60, 2);
        Line += '.';
        AppendPadded(Line, Millis % 1000, 3);
        Line += ',';
        AppendPadded(Line, 10 + Random.Below(90), 2);
        Line += '.';
        AppendPadded(Line, Random.Below(100), 2);
      };
    case TShape::Empty:
      return [](std::uint64_t, std::string& Line) { Line.clear(); };
    case TShape::WideRows:
      // Fields of 0 to 2 characters, 1 on average: 2,000 bytes a line with the commas.
      return [Random](std::uint64_t, std::string& Line) mutable {
        Line.clear();
        for (int Field = 0; Field < 1000; ++Field) {
          if (Field) Line += ',';
          for (std::uint32_t K = Random.Below(3); K > 0; --K)
            Line += Alphabet[Random.Below(36)];
        }
      };
    case TShape::LongLine:
      // Fields of 1 to 9 characters; the last one is cut where the line reaches its length.
      return [Random, Length](std::uint64_t Index, std::string& Line) mutable {
        Line.clear();
        if (Index == 0) {
          Line += LongLineHeader;
          return;
        }
        Line.reserve(Length + 16);
        while (Line.size() < Length) {
          if (!Line.empty()) Line += ',';
          for (std::uint32_t K = 1 + Random.Below(9); K > 0; --K)
            Line += Alphabet[Random.Below(36)];
        }
        Line.resize(Length);
      };
    case TShape::GreekCyrillic:
      // Three fields in five: about half of all letters, with the codes' and currencies'.
      return [Maker = TLineMaker(SeedOf(Shape), &GreekCyrillic, 3)](
                 std::uint64_t Index, std::string& Line) mutable { Maker.Make(Index, Line); };
    case TShape::Cjk:
      return [Maker = TLineMaker(SeedOf(Shape), &Cjk, 5)](
                 std::uint64_t Index, std::string& Line) mutable { Maker.Make(Index, Line); };
  }
  return {};
}

const std::map<std::string_view, TShape> ShapeNames = {{"typical", TShape::Typical},
                                                       {"4byte", TShape::Digits},
                                                       {"19byte", TShape::TimeValue},
                                                       {"empty", TShape::Empty},
                                                       {"1000fields", TShape::WideRows},
                                                       {"longline", TShape::LongLine},
                                                       {"greek-cyrillic", TShape::GreekCyrillic},
                                                       {"cjk", TShape::Cjk}};

// Windows-1252's characters at 0x80 to 0x9F; 0 where it has none.
constexpr std::array<char16_t, 32> Cp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Line in Windows-1252, each character it lacks written as "?".
void AppendCp1252(QByteArray& Out, const std::string& Line) {
  for (const char32_t Char :
       QString::fromUtf8(Line.data(), static_cast<qsizetype>(Line.size())).toUcs4()) {
    char Byte = '?';
    if (Char < 0x80 || (Char >= 0xA0 && Char <= 0xFF)) {
      Byte = static_cast<char>(Char);
    } else {
      for (std::size_t Index = 0; Index < Cp1252High.size(); ++Index)
        if (Cp1252High[Index] != 0 && Cp1252High[Index] == Char)
          Byte = static_cast<char>(0x80 + Index);
    }
    Out += Byte;
  }
}

// One file being written, its bytes gathered between writes.
struct TOutput {
  std::string Form;
  QFile File;
  QByteArray Pending;
  QStringEncoder Utf16{QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom};
  // The line of a file that needs repair that gets the invalid byte: the middle one.
  std::uint64_t BadLine = 0;
  std::uint64_t Written = 0;

  void Add(const std::string& Line) {
    if (Form == "utf16le") {
      Pending += Utf16(QString::fromUtf8(Line.data(), static_cast<qsizetype>(Line.size())) + '\n');
    } else if (Form == "cp1252") {
      AppendCp1252(Pending, Line);
      Pending += '\n';
    } else if (Form == "repair") {
      if (Written == 0) Pending += "\xEF\xBB\xBF";
      if (Written == BadLine) {
        // After the line's first character: an ASCII one in every shape but the empty lines.
        const std::size_t At = std::min<std::size_t>(Line.size(), 1);
        Pending.append(Line.data(), static_cast<qsizetype>(At)) += '\xFF';
        Pending.append(Line.data() + At, static_cast<qsizetype>(Line.size() - At)) += '\n';
      } else {
        Pending.append(Line.data(), static_cast<qsizetype>(Line.size())) += '\n';
      }
    } else {
      Pending.append(Line.data(), static_cast<qsizetype>(Line.size())) +=
          Form == "crlf" ? "\r\n" : "\n";
    }
    ++Written;
  }
  bool Flush() {
    const bool Written = File.write(Pending) == Pending.size();
    Pending.clear();
    return Written;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: zelk_generate SHAPE[:LENGTH] LINES FORM=FILE...\n");
    return 2;
  }
  const std::string_view ShapeArgument = argv[1];
  const auto Shape = ShapeNames.find(ShapeArgument.substr(0, ShapeArgument.find(':')));
  if (Shape == ShapeNames.end()) {
    std::fprintf(stderr, "zelk_generate: no shape %s\n", argv[1]);
    return 2;
  }
  const std::uint64_t Length =
      ShapeArgument.find(':') == std::string_view::npos
          ? 0
          : std::strtoull(argv[1] + ShapeArgument.find(':') + 1, nullptr, 10);
  const std::uint64_t Lines = std::strtoull(argv[2], nullptr, 10);
  std::vector<std::unique_ptr<TOutput>> Outputs;
  for (int Index = 3; Index < argc; ++Index) {
    const std::string_view Argument = argv[Index];
    auto Output = std::make_unique<TOutput>();
    Output->Form = Argument.substr(0, Argument.find('='));
    Output->BadLine = Lines / 2;
    Output->File.setFileName(QString::fromLocal8Bit(Argument.substr(Argument.find('=') + 1)));
    if (!Output->File.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      std::fprintf(stderr, "zelk_generate: cannot write %s\n", argv[Index]);
      return 1;
    }
    Outputs.push_back(std::move(Output));
  }
  TMakeLine Make = LineMaker(Shape->second, Length);
  std::string Line;
  bool Good = true;
  for (std::uint64_t Index = 0; Index < Lines; ++Index) {
    Make(Index, Line);
    for (auto& Output : Outputs) {
      Output->Add(Line);
      if (Output->Pending.size() >= (4 << 20)) Good = Output->Flush() && Good;
    }
  }
  for (auto& Output : Outputs)
    Good = Output->Flush() && Output->File.flush() && Good;
  return Good ? 0 : 1;
}
