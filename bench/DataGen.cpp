#include "bench/DataGen.h"

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string_view>

namespace {

// Changing anything below that alters the bytes written must change this, so that cached files
// from an older generator are written anew.
constexpr int GeneratorVersion = 1;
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
  explicit TLineMaker(std::uint64_t StartSeed) : Random(StartSeed) {}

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
    if (Random.OneIn(2000))
      Line += Random.Pick(OtherScriptNames);
    else
      Name(Line, Random.Pick(FirstNames));
    Line += ',';
    Name(Line, Random.Pick(LastNames));
    Line += ",\"";
    Line += Random.Pick(Cities);
    Line += "\",";
    Amount(Line);
    Line += ',';
    Number(Line, 1 + Random.Below(Random.OneIn(10) ? 999 : 12));
    Line += ",\"";
    const std::uint32_t WordCount = 1 + Random.Below(3);
    for (std::uint32_t W = 0; W < WordCount; ++W) {
      if (W) Line += ", ";
      Line += Random.Pick(Words);
    }
    Line += "\",";
    Line += Random.Pick(Statuses);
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

  TRandom Random;
};

// Counts letters in UTF-8 text that the line maker wrote: every non-ASCII character it writes
// is a letter.
void CountLetters(std::string_view Line, TDataStats& Stats) {
  for (std::size_t I = 0; I < Line.size();) {
    const auto Byte = static_cast<unsigned char>(Line[I]);
    if (Byte < 0x80) {
      Stats.Letters += (Byte | 0x20) >= 'a' && (Byte | 0x20) <= 'z';
      ++I;
      continue;
    }
    const std::size_t Length = Byte >= 0xF0 ? 4 : Byte >= 0xE0 ? 3 : 2;
    ++Stats.Letters;
    ++Stats.NonAsciiLetters;
    Stats.BeyondLatin1 += Byte > 0xC3;
    I += Length;
  }
}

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
    if (Point >= 0x10000) {
      Put(0xD800 + ((Point - 0x10000) >> 10));
      Put(0xDC00 + ((Point - 0x10000) & 0x3FF));
    } else {
      Put(Point);
    }
    I += Length;
  }
}

std::string PathOf(const std::string& Folder, const std::string& Name) {
  return Folder + "/" + Name;
}

std::string StampText(const TDataFile& File, const TDataStats& Stats) {
  std::ostringstream Text;
  Text << "version " << GeneratorVersion << "\nseed " << Seed << "\nlines " << File.Lines
       << "\nform " << static_cast<int>(File.Form) << "\nbytes " << Stats.Bytes << "\nletters "
       << Stats.Letters << "\nnonascii " << Stats.NonAsciiLetters << "\nbeyondlatin1 "
       << Stats.BeyondLatin1 << "\n";
  return Text.str();
}

std::uint64_t FileSize(const std::string& Path) {
  struct stat Info {};
  if (stat(Path.c_str(), &Info) != 0) return UINT64_MAX;
  return static_cast<std::uint64_t>(Info.st_size);
}

// One output file being written: its bytes are gathered in a large buffer between writes.
struct TOutput {
  const TDataFile* File = nullptr;
  std::FILE* Handle = nullptr;
  std::string Pending;
  TDataStats Stats;
  bool Failed = false;

  void Flush() {
    if (Pending.empty()) return;
    if (std::fwrite(Pending.data(), 1, Pending.size(), Handle) != Pending.size()) Failed = true;
    Stats.Bytes += Pending.size();
    Pending.clear();
  }
};

bool WriteGroup(const std::string& Folder, const std::vector<const TDataFile*>& Group) {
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
    if (Group[I]->Form == TDataForm::Utf16LeBom) Outputs[I].Pending = "\xFF\xFE";
  }
  TDataStats Common;
  TLineMaker Maker(Seed);
  std::string Line;
  const std::uint64_t Lines = Group.front()->Lines;
  for (std::uint64_t Index = 0; Index < Lines; ++Index) {
    Maker.Make(Index, Line);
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
    if (Out.Failed || std::rename((Final + ".part").c_str(), Final.c_str()) != 0) {
      std::fprintf(stderr, "cannot write %s\n", Final.c_str());
      Good = false;
      continue;
    }
    TDataStats Stats = Common;
    Stats.Bytes = Out.Stats.Bytes;
    Stats.Lines = Lines;
    std::ofstream(Final + ".stamp") << StampText(*Out.File, Stats);
  }
  return Good;
}

}  // namespace

std::vector<TDataFile> BenchFiles() {
  return {
      {"10 MB, UTF-8, LF", "zelk-10mb-lf.csv", 100'000, TDataForm::Utf8Lf},
      {"100 MB, UTF-8, LF", "zelk-100mb-lf.csv", 1'000'000, TDataForm::Utf8Lf},
      {"100 MB, UTF-8, CR LF", "zelk-100mb-crlf.csv", 1'000'000, TDataForm::Utf8CrLf},
      {"100 MB, UTF-16 LE, BOM", "zelk-100mb-utf16le.csv", 1'000'000, TDataForm::Utf16LeBom},
      {"1 GB, UTF-8, LF", "zelk-1gb-lf.csv", 10'000'000, TDataForm::Utf8Lf},
  };
}

TDataStats StoredStats(const std::string& Folder, const TDataFile& File) {
  const std::string Path = PathOf(Folder, File.Name);
  std::ifstream Stamp(Path + ".stamp");
  std::map<std::string, std::uint64_t> Values;
  std::string Key;
  std::uint64_t Value = 0;
  while (Stamp >> Key >> Value)
    Values[Key] = Value;
  TDataStats Stats;
  if (Values["version"] != GeneratorVersion || Values["seed"] != Seed ||
      Values["lines"] != File.Lines || Values["form"] != static_cast<std::uint64_t>(File.Form) ||
      FileSize(Path) != Values["bytes"])
    return Stats;
  Stats.Bytes = Values["bytes"];
  Stats.Lines = Values["lines"];
  Stats.Letters = Values["letters"];
  Stats.NonAsciiLetters = Values["nonascii"];
  Stats.BeyondLatin1 = Values["beyondlatin1"];
  return Stats;
}

bool EnsureDataFiles(const std::string& Folder, const std::vector<TDataFile>& Files) {
  std::map<std::uint64_t, std::vector<const TDataFile*>> Missing;
  for (const TDataFile& File : Files)
    if (StoredStats(Folder, File).Bytes == 0) Missing[File.Lines].push_back(&File);
  for (const auto& [Lines, Group] : Missing) {
    std::fprintf(stderr, "writing %llu-line input:", static_cast<unsigned long long>(Lines));
    for (const TDataFile* File : Group)
      std::fprintf(stderr, " %s", File->Name.c_str());
    std::fprintf(stderr, "\n");
    if (!WriteGroup(Folder, Group)) return false;
  }
  return true;
}
