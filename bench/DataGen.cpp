/*
 * Generates the benchmark's CSV input files from fixed seeds, so that each file has the same bytes
 * wherever it is written, and keeps a ".stamp" file beside each one. BenchFiles builds the file
 * list from the Shapes table through Shaped. EnsureDataFiles asks StoredStats which files have no
 * matching stamp, groups those that share shape, line count and long-line length, and passes each
 * group to WriteGroup. WriteGroup makes each line once through the callable from LineMaker,
 * appends it to every file of the group in that file's form, writes to ".part" files, and renames
 * and stamps them only when writing succeeded. Letter counts come from CountLetters on the UTF-8
 * line.
 */
#include "bench/DataGen.h"

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string_view>
#include <tuple>

namespace {

// Changing anything below that alters the bytes written must change this, so that cached files
// from an older generator are written anew.
constexpr int GeneratorVersion = 1;
// Written into every stamp and compared by StoredStats, so a different seed makes every cached
// file count as missing; SeedOf derives each shape's own stream from it.
constexpr std::uint64_t Seed = 0x5A454C4B2024ULL;

// A small generator of our own: the standard library's distributions differ between
// implementations, and the files must be the same everywhere.
class TRandom {
 public:
  // Equal starts give equal sequences, which is what keeps the generated files identical from run
  // to run.
  explicit TRandom(std::uint64_t Start) : State(Start) {}
  // Steps the state by a fixed constant and scrambles a copy with xor-shifts and multiplies;
  // unsigned arithmetic wraps modulo 2^64 by rule, so the output does not depend on the platform.
  std::uint64_t Next() noexcept {
    std::uint64_t Z = (State += 0x9E3779B97F4A7C15ULL);
    Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBULL;
    return Z ^ (Z >> 31);
  }
  // Scales the top 32 bits, read as a fraction of 2^32, by Limit and keeps the top 32 bits of the
  // product, which gives a value in [0, Limit) without division: top bits 2^31 and Limit 10 give
  // (2^31 × 10) >> 32 = 5.
  std::uint32_t Below(std::uint32_t Limit) noexcept {
    return static_cast<std::uint32_t>(((Next() >> 32) * Limit) >> 32);
  }
  // True about once in Odds calls; it takes one number from the stream whatever the outcome.
  bool OneIn(std::uint32_t Odds) noexcept { return Below(Odds) == 0; }
  // Draws one number and uses it as a uniform index into the pool, so the pool's size decides
  // which entry each draw lands on.
  template <typename T, std::size_t N>
  const T& Pick(const std::array<T, N>& Pool) noexcept {
    return Pool[Below(static_cast<std::uint32_t>(N))];
  }

 private:
  // The whole generator state: one 64-bit counter.
  std::uint64_t State;
};

using namespace std::string_view_literals;

// Below scales by the pool's size, so even adding one entry to this or any pool moves most picks
// and changes the bytes written.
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

// Entries may hold spaces, and Make joins up to three of them with ", ", which is why the
// description field is quoted.
constexpr std::array Words = {
    "red"sv,      "blue"sv,   "green"sv,   "black"sv,   "white"sv,       "large"sv, "small"sv,
    "medium"sv,   "cotton"sv, "wool"sv,    "steel"sv,   "oak"sv,         "glass"sv, "organic"sv,
    "recycled"sv, "boxed"sv,  "fragile"sv, "express"sv, "gift"sv,        "café"sv,  "crème"sv,
    "naïve"sv,    "sale"sv,   "new"sv,     "used"sv,    "refurbished"sv, "spare"sv, "pack of 6"sv};

// Written unquoted, so none may contain a comma.
constexpr std::array Statuses = {"open"sv,      "paid"sv,     "shipped"sv, "delivered"sv,
                                 "cancelled"sv, "returned"sv, "on hold"sv};

// All three-letter ASCII codes; the other-script files also take their currency from here.
constexpr std::array Currencies = {"EUR"sv, "USD"sv, "GBP"sv, "CHF"sv,
                                   "SEK"sv, "PLN"sv, "CZK"sv, "DKK"sv};

// Text of the other scripts' files: Greek and Cyrillic in one pool each field draws from, and
// Chinese, Japanese and Korean in another. Every character that is not ASCII is a letter, as
// the letter count below takes it.
struct TScriptPools {
  // Fixed sizes give both script tables one type, and Pick needs the size as a compile-time N.
  std::array<std::string_view, 16> FirstNames, LastNames, Cities;
  std::array<std::string_view, 24> Words;
  std::array<std::string_view, 8> Statuses;
};

// Used with three fields in five drawn from it.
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

// Used with OtherInFive 5, so every field that draws from the pools draws from these.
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
  // Built once on first use. Only lowercase letters have entries, so a name's capital first letter
  // keeps its form; where an entry lists one form twice, that form comes up twice as often.
  static const std::map<char, std::array<std::string_view, 3>> Forms = {
      {'a', {"á", "ä", "å"}}, {'e', {"é", "è", "ë"}}, {'i', {"í", "ï", "ı"}},
      {'o', {"ö", "ó", "ő"}}, {'u', {"ü", "ú", "ů"}}, {'n', {"ñ", "ń", "ň"}},
      {'c', {"ç", "č", "ć"}}, {'s', {"ß", "š", "ś"}}, {'z', {"ž", "ź", "ż"}},
      {'l', {"ł", "ľ", "ł"}}, {'g', {"ğ", "ğ", "ğ"}}, {'r', {"ř", "ř", "ŕ"}}};
  // A letter with no entry returns an empty view without drawing a number, so Name knows to write
  // the plain letter.
  const auto Found = Forms.find(Letter);
  if (Found == Forms.end()) return {};
  return Found->second[Random.Below(3)];
}

// Thirteen columns, in the order Make writes its fields.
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
    // The id is the line's index, so the ids run from 1 to the line count less one.
    Number(Line, Index);
    Line += ',';
    // A six-character code drawn from 36 capital letters and digits.
    for (int K = 0; K < 6; ++K)
      Line += "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[Random.Below(36)];
    Line += ',';
    Date(Line);
    Line += ',';
    // Hours 00 to 23, then minutes and seconds 00 to 59, each padded to two digits.
    Padded(Line, Random.Below(24), 2);
    Line += ':';
    Padded(Line, Random.Below(60), 2);
    Line += ':';
    Padded(Line, Random.Below(60), 2);
    Line += ',';
    // Foreign draws a number only when other pools are set; otherwise about one first name in
    // 2,000 comes from the Greek and Cyrillic names.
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
    // Every town carries ", CC", so the field is quoted to keep its comma inside one field.
    Line += ",\"";
    Line += Foreign() ? Random.Pick(Other->Cities) : Random.Pick(Cities);
    Line += "\",";
    Amount(Line);
    Line += ',';
    // One line in ten gets a quantity of 1 to 999, the others 1 to 12; OneIn is drawn before the
    // Below that it bounds.
    Number(Line, 1 + Random.Below(Random.OneIn(10) ? 999 : 12));
    Line += ",\"";
    // One to three words, joined inside the quotes.
    const std::uint32_t WordCount = 1 + Random.Below(3);
    for (std::uint32_t W = 0; W < WordCount; ++W) {
      if (W) Line += ", ";
      Line += Foreign() ? Random.Pick(Other->Words) : Random.Pick(Words);
    }
    Line += "\",";
    Line += Foreign() ? Random.Pick(Other->Statuses) : Random.Pick(Statuses);
    Line += ',';
    Line += Random.Pick(Currencies);
    // A ratio from 0.0000 to 0.9999, four digits after the point.
    Line += ",0.";
    Padded(Line, Random.Below(10000), 4);
  }

 private:
  // Writes the digits least significant first into a buffer, then appends them in reverse: 407 is
  // stored as "704" and appended as "407". The do-while writes "0" for zero, and 24 characters
  // hold the 20 digits of the largest 64-bit value.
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
  // Fills the digits from the right and keeps only the low Width of them: 7 at width 2 gives "07",
  // 123 gives "23". Width may not pass the buffer's 12.
  static void Padded(std::string& Line, std::uint32_t Value, int Width) {
    char Digits[12];
    for (int K = Width - 1; K >= 0; --K, Value /= 10)
      Digits[K] = static_cast<char>('0' + Value % 10);
    Line.append(Digits, static_cast<std::size_t>(Width));
  }
  // The month is drawn first, then the year, then a day within that month, so a date is always a
  // real day.
  void Date(std::string& Line) {
    static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int Month = static_cast<int>(Random.Below(12));
    int Limit = Days[Month];
    const std::uint32_t Year = 2014 + Random.Below(11);
    // Across 2014 to 2024 no century year occurs, so divisible by four matches the full leap-year
    // rule and 29 February can appear.
    if (Month == 1 && Year % 4 == 0) ++Limit;
    Number(Line, Year);
    Line += '-';
    Padded(Line, static_cast<std::uint32_t>(Month + 1), 2);
    Line += '-';
    Padded(Line, 1 + Random.Below(static_cast<std::uint32_t>(Limit)), 2);
  }
  // OneIn is drawn for every letter; Accented draws one more number only when the letter has
  // accented forms.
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
  // A scale is picked first, then cents below it, so amounts spread over orders of magnitude:
  // scale 100 gives 0.00 to 0.99, scale 10,000,000 up to 99999.99; 12345 cents are written
  // "123.45".
  void Amount(std::string& Line) {
    static constexpr std::uint32_t Scales[] = {100, 1000, 10000, 100000, 10000000};
    const std::uint32_t Cents = Random.Below(Scales[Random.Below(5)]);
    Number(Line, Cents / 100);
    Line += '.';
    Padded(Line, Cents % 100, 2);
  }

  // Short-circuits with no draw when Other is null, which is what leaves the typical file's stream
  // untouched. With OtherInFive 3, Below(5) is below 3 for 0, 1 or 2, three times in five; with 5
  // it always is.
  bool Foreign() noexcept { return Other && Random.Below(5) < OtherInFive; }

  TRandom Random;
  const TScriptPools* Other;
  std::uint32_t OtherInFive;
};

// Counts letters in UTF-8 text that the line maker wrote: every non-ASCII character it writes
// is a letter.
void CountLetters(std::string_view Line, TDataStats& Stats) {
  // Counts an ASCII letter as one letter and each multi-byte character as one non-ASCII letter,
  // whatever its script.
  for (std::size_t I = 0; I < Line.size();) {
    const auto Byte = static_cast<unsigned char>(Line[I]);
    if (Byte < 0x80) {
      // Setting bit 0x20 folds 'A' to 'Z' onto 'a' to 'z': 'Q' (0x51) becomes 'q' (0x71), while
      // neighbours such as '@' and '[' land outside the range.
      Stats.Letters += (Byte | 0x20) >= 'a' && (Byte | 0x20) <= 'z';
      ++I;
      continue;
    }
    // The character's length comes from its lead byte alone; the continuation bytes are skipped
    // over, not read.
    const std::size_t Length = Byte >= 0xF0 ? 4 : Byte >= 0xE0 ? 3 : 2;
    ++Stats.Letters;
    ++Stats.NonAsciiLetters;
    // Lead bytes up to 0xC3 cover U+0080 to U+00FF, so a higher lead means a character beyond
    // Latin-1.
    Stats.BeyondLatin1 += Byte > 0xC3;
    I += Length;
  }
}

// Decodes the UTF-8 that the line maker wrote and appends each UTF-16 unit low byte first. Points
// from U+10000 become a surrogate pair: U+10437 gives 0x437, hence 0xD801 and then 0xDC37.
void AppendUtf16Le(std::string_view Utf8, std::string& Out) {
  auto Put = [&Out](std::uint32_t Unit) {
    Out += static_cast<char>(Unit & 0xFF);
    Out += static_cast<char>(Unit >> 8);
  };
  for (std::size_t I = 0; I < Utf8.size();) {
    const auto Byte = static_cast<unsigned char>(Utf8[I]);
    std::uint32_t Point;
    std::size_t Length;
    if (Byte < 0x80) {
      Point = Byte;
      Length = 1;
    } else if (Byte < 0xE0) {
      Point = Byte & 0x1F;
      Length = 2;
    } else if (Byte < 0xF0) {
      Point = Byte & 0x0F;
      Length = 3;
    } else {
      Point = Byte & 0x07;
      Length = 4;
    }
    for (std::size_t K = 1; K < Length; ++K)
      Point = (Point << 6) | (static_cast<unsigned char>(Utf8[I + K]) & 0x3F);
    // Points from U+10000 need two units; below that, one unit holds the point itself.
    if (Point >= 0x10000) {
      Put(0xD800 + ((Point - 0x10000) >> 10));
      Put(0xDC00 + ((Point - 0x10000) & 0x3FF));
    } else {
      Put(Point);
    }
    I += Length;
  }
}

// The other shapes' lines come from a stream of numbers of their own.
std::uint64_t SeedOf(TShape Shape) {
  // Adds the shape's number to Seed; the typical maker is seeded with Seed itself, so it keeps the
  // typical files' bytes.
  return Seed + static_cast<std::uint64_t>(Shape);
}

// 36 characters, matching the Below(36) that indexes it.
constexpr std::string_view Alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";

// The 64-bit form of Padded, for up to 20 digits.
void AppendPadded(std::string& Line, std::uint64_t Value, int Width) {
  char Digits[20];
  for (int K = Width - 1; K >= 0; --K, Value /= 10)
    Digits[K] = static_cast<char>('0' + Value % 10);
  Line.append(Digits, static_cast<std::size_t>(Width));
}

char Digit(TRandom& Random) {
  return static_cast<char>('0' + Random.Below(10));
}

// The long-line file's header line: three short fields.
constexpr std::string_view LongLineHeader = "a,b,c";

// The long line fills the file up to its size, less the header and the two line breaks: the
// line ends in one too, so that wc -l counts it as a line like any other.
std::uint64_t LongLineLength(const TDataFile& File) {
  // For a 100 MB file the line is 100,000,000 − 5 − 2 = 99,999,993 bytes. The other shapes get 0,
  // which is what the stamp and the grouping key then hold for them.
  return File.Shape == TShape::LongLine ? File.Size - LongLineHeader.size() - 2 : 0;
}

// Makes line Index of the file into Line, without its line break; called for each line in
// order.
using TMakeLine = std::function<void(std::uint64_t Index, std::string& Line)>;

// Each callable owns its generator by value and advances it on every call, so the lines must be
// asked for once each, in index order. Only the typical maker and the long line write a header at
// index 0.
TMakeLine LineMaker(const TDataFile& File) {
  TRandom Random(SeedOf(File.Shape));
  switch (File.Shape) {
    case TShape::Typical:
      return [Maker = TLineMaker(Seed)](std::uint64_t Index, std::string& Line) mutable {
        Maker.Make(Index, Line);
      };
    case TShape::Digits:
      return [Random](std::uint64_t, std::string& Line) mutable {
        // "d,d" and a line break: four bytes, the shape's LineBytes.
        Line.assign({Digit(Random), ',', Digit(Random)});
      };
    case TShape::TimeValue:
      // A log's pace: each line 1 to 30 ms after the one before, from midnight on.
      return [Random, Millis = std::uint64_t{0}](std::uint64_t, std::string& Line) mutable {
        // Wraps at 24 hours. "hh:mm:ss.mmm" and ",NN.NN" make 18 characters, 19 with the break, as
        // the shape's LineBytes gives.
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
        // 10 plus 0 to 89 always has two digits.
        AppendPadded(Line, 10 + Random.Below(90), 2);
        Line += '.';
        AppendPadded(Line, Random.Below(100), 2);
      };
    case TShape::Empty:
      // The line is empty, so each one is its line break alone: one byte.
      return [](std::uint64_t, std::string& Line) { Line.clear(); };
    case TShape::WideRows:
      // Fields of 0 to 2 characters, 1 on average: 2,000 bytes a line with the commas.
      return [Random](std::uint64_t, std::string& Line) mutable {
        Line.clear();
        // 999 commas and on average 1,000 characters of fields, about 2,000 bytes with the break.
        for (int Field = 0; Field < 1000; ++Field) {
          if (Field) Line += ',';
          for (std::uint32_t K = Random.Below(3); K > 0; --K)
            Line += Alphabet[Random.Below(36)];
        }
      };
    case TShape::LongLine:
      // Fields of 1 to 9 characters; the last one is cut where the line reaches its length.
      return
          [Random, Length = LongLineLength(File)](std::uint64_t Index, std::string& Line) mutable {
            Line.clear();
            // The long-line file has two lines: the header at 0, then the long line at 1.
            if (Index == 0) {
              Line += LongLineHeader;
              return;
            }
            // Room for the overshoot: the last field can pass Length by at most 9 characters plus
            // its comma before resize cuts it back.
            Line.reserve(Length + 16);
            while (Line.size() < Length) {
              if (!Line.empty()) Line += ',';
              for (std::uint32_t K = 1 + Random.Below(9); K > 0; --K)
                Line += Alphabet[Random.Below(36)];
            }
            // Cuts the last field where the line reaches exactly Length bytes.
            Line.resize(Length);
          };
    // OtherInFive 3: three fields in five drawn from these pools.
    case TShape::GreekCyrillic:
      // Three fields in five: about half of all letters, with the codes' and currencies'.
      return [Maker = TLineMaker(SeedOf(File.Shape), &GreekCyrillic, 3)](
                 std::uint64_t Index, std::string& Line) mutable { Maker.Make(Index, Line); };
    // Every name, town, word and status comes from the pools; codes, dates, numbers and currencies
    // stay ASCII.
    case TShape::Cjk:
      return [Maker = TLineMaker(SeedOf(File.Shape), &Cjk, 5)](
                 std::uint64_t Index, std::string& Line) mutable { Maker.Make(Index, Line); };
  }
  return {};
}

// Joins with "/", as POSIX paths take it.
std::string PathOf(const std::string& Folder, const std::string& Name) {
  return Folder + "/" + Name;
}

// One "key value" pair a line, read back by StoredStats with >>. Shape and form are stored as the
// enums' numbers, so reordering an enum changes which stamps match.
std::string StampText(const TDataFile& File, const TDataStats& Stats) {
  std::ostringstream Text;
  Text << "version " << GeneratorVersion << "\nseed " << Seed << "\nshape "
       << static_cast<int>(File.Shape) << "\nlines " << File.Lines << "\nlongline "
       << LongLineLength(File) << "\nform " << static_cast<int>(File.Form) << "\nbytes "
       << Stats.Bytes << "\nletters " << Stats.Letters << "\nnonascii " << Stats.NonAsciiLetters
       << "\nbeyondlatin1 " << Stats.BeyondLatin1 << "\n";
  return Text.str();
}

// UINT64_MAX when stat fails; a missing stamp reads its bytes as 0, so the comparison in
// StoredStats fails whenever the file is gone.
std::uint64_t FileSize(const std::string& Path) {
  struct stat Info {};
  if (stat(Path.c_str(), &Info) != 0) return UINT64_MAX;
  return static_cast<std::uint64_t>(Info.st_size);
}

// One output file being written: its bytes are gathered in a large buffer between writes.
struct TOutput {
  // The file this output writes; it points into the caller's vector.
  const TDataFile* File = nullptr;
  std::FILE* Handle = nullptr;
  std::string Pending;
  // Only Bytes is filled here; WriteGroup takes the letter counts from the group's common figures.
  TDataStats Stats;
  // Set by a short write or a failed close; keeps the file from being renamed and stamped.
  bool Failed = false;

  // Counts the bytes it handed to fwrite even on a short write; Failed then stops the stamp.
  void Flush() {
    if (Pending.empty()) return;
    if (std::fwrite(Pending.data(), 1, Pending.size(), Handle) != Pending.size()) Failed = true;
    // The BOM is already in Pending from the start, so it is counted in the file's bytes.
    Stats.Bytes += Pending.size();
    Pending.clear();
  }
};

// Expects a group that is not empty and whose files share shape, line count and long-line length,
// as EnsureDataFiles groups them: the first file decides the maker and the count. Each line is
// made once and appended in every file's form, so one pass writes all of them.
bool WriteGroup(const std::string& Folder, const std::vector<const TDataFile*>& Group) {
  // 4 MiB gathered per output before each fwrite.
  constexpr std::size_t FlushAt = std::size_t{4} << 20;
  std::vector<TOutput> Outputs(Group.size());
  for (std::size_t I = 0; I < Group.size(); ++I) {
    Outputs[I].File = Group[I];
    const std::string Temporary = PathOf(Folder, Group[I]->Name) + ".part";
    Outputs[I].Handle = std::fopen(Temporary.c_str(), "wb");
    if (!Outputs[I].Handle) {
      std::perror(Temporary.c_str());
      return false;
    }
    // The bytes FF FE, the UTF-16 little-endian byte order mark.
    if (Group[I]->Form == TDataForm::Utf16LeBom) Outputs[I].Pending = "\xFF\xFE";
  }
  TDataStats Common;
  TMakeLine Make = LineMaker(*Group.front());
  std::string Line;
  const std::uint64_t Lines = Group.front()->Lines;
  for (std::uint64_t Index = 0; Index < Lines; ++Index) {
    Make(Index, Line);
    // Counted on the UTF-8 text, so the letter figures are the same for every form of the group.
    CountLetters(Line, Common);
    for (TOutput& Out : Outputs) {
      switch (Out.File->Form) {
        case TDataForm::Utf8Lf:
          Out.Pending += Line;
          Out.Pending += '\n';
          break;
        case TDataForm::Utf8CrLf:
          Out.Pending += Line;
          Out.Pending += "\r\n";
          break;
        case TDataForm::Utf16LeBom:
          AppendUtf16Le(Line, Out.Pending);
          // The break is a bare LF here too, two bytes in UTF-16.
          AppendUtf16Le("\n", Out.Pending);
          break;
      }
      if (Out.Pending.size() >= FlushAt) Out.Flush();
    }
  }
  bool Good = true;
  for (TOutput& Out : Outputs) {
    Out.Flush();
    if (std::fclose(Out.Handle) != 0) Out.Failed = true;
    const std::string Final = PathOf(Folder, Out.File->Name);
    // The ".part" name is replaced only after a full write and close, so a failed file keeps no
    // final name and gets no stamp.
    if (Out.Failed || std::rename((Final + ".part").c_str(), Final.c_str()) != 0) {
      std::fprintf(stderr, "cannot write %s\n", Final.c_str());
      Good = false;
      continue;
    }
    TDataStats Stats = Common;
    Stats.Bytes = Out.Stats.Bytes;
    Stats.Lines = Lines;
    // Written after the rename: without a stamp StoredStats reports the file as missing, and the
    // next run writes it again.
    std::ofstream(Final + ".stamp") << StampText(*Out.File, Stats);
  }
  return Good;
}

struct TShapeInfo {
  TShape Shape;
  // Used as the file's Kind and as the key EnsureDataFiles prints.
  std::string_view Name;      // as the report names the shape
  std::string_view FilePart;  // in the file's name
  // Bytes aimed at per line, its break included: the file gets its size over this many lines;
  // 0 for the long line's two.
  std::uint64_t LineBytes;
};

// The typical line is 104 bytes on average; its files were always one line per 100 bytes of
// their nominal size. The other scripts' lines were measured on their 100 MB files.
constexpr TShapeInfo Shapes[] = {
    {TShape::Typical, "typical", "lf", 100},
    {TShape::Digits, "4-byte lines", "4byte", 4},
    {TShape::TimeValue, "19-byte lines", "19byte", 19},
    {TShape::Empty, "empty lines", "empty", 1},
    {TShape::WideRows, "1,000 fields a line", "1000fields", 2000},
    {TShape::LongLine, "one long line", "longline", 0},
    {TShape::GreekCyrillic, "half Greek and Cyrillic", "greek-cyrillic", 133},
    {TShape::Cjk, "CJK", "cjk", 106},
};

static_assert(
    [] {
      for (std::size_t I = 0; I < std::size(Shapes); ++I)
        if (static_cast<std::size_t>(Shapes[I].Shape) != I) return false;
      return true;
    }(),
    "Shapes is in the order of TShape");

const TShapeInfo& InfoOf(TShape Shape) {
  return Shapes[static_cast<std::size_t>(Shape)];
}

// The line count is Size over LineBytes, so Size fixes the lines and not the exact bytes: typical
// 100 MB gives 1,000,000 lines, while its CR LF form gains a byte a line and its UTF-16 form
// doubles about every byte. Sizes of 10^9 and up are named in whole GB ("zelk-1gb-lf.csv"),
// smaller ones in whole MB, both by integer division.
TDataFile Shaped(TShape Shape, std::uint64_t Size, TDataForm Form = TDataForm::Utf8Lf) {
  constexpr std::uint64_t Gigabyte = 1'000'000'000;
  const TShapeInfo& Info = InfoOf(Shape);
  const std::string SizeName = Size >= Gigabyte ? std::to_string(Size / Gigabyte) + "gb"
                                                : std::to_string(Size / 1'000'000) + "mb";
  const std::string SizeLabel = Size >= Gigabyte ? std::to_string(Size / Gigabyte) + " GB"
                                                 : std::to_string(Size / 1'000'000) + " MB";
  TDataFile File;
  File.Shape = Shape;
  File.Form = Form;
  File.Size = Size;
  // LineBytes 0 marks the long line: a header and one line.
  File.Lines = Info.LineBytes ? Size / Info.LineBytes : 2;
  std::string Part(Info.FilePart);
  File.Kind = Info.Name;
  // The CR LF and UTF-16 forms replace the shape's part of the name with the form's; ", UTF-8, LF"
  // is added to the typical shape's Kind only.
  switch (Form) {
    case TDataForm::Utf8Lf:
      if (Shape == TShape::Typical) File.Kind += ", UTF-8, LF";
      break;
    case TDataForm::Utf8CrLf:
      Part = "crlf";
      File.Kind += ", UTF-8, CR LF";
      break;
    case TDataForm::Utf16LeBom:
      Part = "utf16le";
      File.Kind += ", UTF-16 LE, BOM";
      break;
  }
  File.Label = File.Kind + ", " + SizeLabel;
  File.Name = "zelk-" + SizeName + "-" + Part + ".csv";
  return File;
}

}  // namespace

// The shape's name as the report shows it.
std::string ShapeName(TShape Shape) {
  return std::string(InfoOf(Shape).Name);
}

// Fifteen files: typical at 10 MB, typical at 100 MB in three forms, each other shape at 100 MB,
// and four shapes at 1 GB. The three 100 MB typical forms share shape and line count, so one pass
// writes them.
std::vector<TDataFile> BenchFiles() {
  constexpr std::uint64_t Megabytes100 = 100'000'000, Gigabyte = 1'000'000'000;
  std::vector<TDataFile> Files = {
      Shaped(TShape::Typical, 10'000'000),
      Shaped(TShape::Typical, Megabytes100),
      Shaped(TShape::Typical, Megabytes100, TDataForm::Utf8CrLf),
      Shaped(TShape::Typical, Megabytes100, TDataForm::Utf16LeBom),
  };
  for (const TShapeInfo& Info : Shapes)
    if (Info.Shape != TShape::Typical) Files.push_back(Shaped(Info.Shape, Megabytes100));
  for (const TShape Shape : {TShape::Typical, TShape::Digits, TShape::TimeValue, TShape::Empty})
    Files.push_back(Shaped(Shape, Gigabyte));
  return Files;
}

// Returns all-zero figures, Bytes 0 included, unless every generator input in the stamp matches
// the file and the file on disk has exactly the stamped size, which also catches a truncated file.
// Reading a key that the stamp lacks inserts 0.
TDataStats StoredStats(const std::string& Folder, const TDataFile& File) {
  const std::string Path = PathOf(Folder, File.Name);
  std::ifstream Stamp(Path + ".stamp");
  std::map<std::string, std::uint64_t> Values;
  std::string Key;
  std::uint64_t Value = 0;
  // Stops at the first pair that does not read as a word and a number.
  while (Stamp >> Key >> Value)
    Values[Key] = Value;
  TDataStats Stats;
  // A stamp from before the shapes has no shape and no long line: 0 for both, as typical.
  if (Values["version"] != GeneratorVersion || Values["seed"] != Seed ||
      Values["shape"] != static_cast<std::uint64_t>(File.Shape) || Values["lines"] != File.Lines ||
      Values["longline"] != LongLineLength(File) ||
      Values["form"] != static_cast<std::uint64_t>(File.Form) || FileSize(Path) != Values["bytes"])
    return Stats;
  Stats.Bytes = Values["bytes"];
  Stats.Lines = Values["lines"];
  Stats.Letters = Values["letters"];
  Stats.NonAsciiLetters = Values["nonascii"];
  Stats.BeyondLatin1 = Values["beyondlatin1"];
  return Stats;
}

// Missing files are keyed by shape, line count and long-line length, so one group holds every form
// that one pass can write; the map orders the groups by shape, then lines. Returns false at the
// first group that fails and writes none after it.
bool EnsureDataFiles(const std::string& Folder, const std::vector<TDataFile>& Files) {
  std::map<std::tuple<TShape, std::uint64_t, std::uint64_t>, std::vector<const TDataFile*>> Missing;
  for (const TDataFile& File : Files)
    if (StoredStats(Folder, File).Bytes == 0)
      Missing[{File.Shape, File.Lines, LongLineLength(File)}].push_back(&File);
  for (const auto& [Key, Group] : Missing) {
    std::fprintf(stderr, "writing %s input of %llu lines:", ShapeName(Group.front()->Shape).c_str(),
                 static_cast<unsigned long long>(Group.front()->Lines));
    for (const TDataFile* File : Group)
      std::fprintf(stderr, " %s", File->Name.c_str());
    std::fprintf(stderr, "\n");
    if (!WriteGroup(Folder, Group)) return false;
  }
  return true;
}
