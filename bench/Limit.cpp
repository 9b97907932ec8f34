// The machine's limit for a press: the least a program can do that holds a file's text in
// memory of its own and knows where its lines are. It allocates memory of the file's size
// aligned to 2 MB and advised for huge pages, reads the file into it with pread in one share
// per core, and counts the line feeds of each share in one SSE2 pass on the thread that read
// it. The time runs in the process, from opening the file to the last thread's end, as the
// press's runs from the click to the repaint, so that the two divide like by like. Prints one
// line of JSON, or appends it to the file --json names.
//
//   zelk_limit FILE [--json OUT] [--small-pages]
//
// --small-pages gives the process no transparent huge pages (as zelk_press --small-pages).

#include <emmintrin.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t HugePage = std::size_t{2} << 20;

double CpuSeconds(const timeval& Time) {
  return static_cast<double>(Time.tv_sec) + static_cast<double>(Time.tv_usec) * 1e-6;
}

double PeakBytes() {
  FILE* Status = std::fopen("/proc/self/status", "r");
  if (!Status) return 0;
  char Line[256];
  double Peak = 0;
  while (std::fgets(Line, sizeof Line, Status))
    if (std::strncmp(Line, "VmHWM:", 6) == 0) Peak = std::strtod(Line + 6, nullptr) * 1024;
  std::fclose(Status);
  return Peak;
}

// Line feeds in [At, At + Size), sixteen bytes at a time; the byte lanes are summed before 255
// blocks could overflow them.
std::uint64_t CountLineFeeds(const char* At, std::size_t Size) {
  std::uint64_t Total = 0;
  const __m128i Feed = _mm_set1_epi8('\n');
  std::size_t I = 0;
  while (I + 16 <= Size) {
    __m128i Lanes = _mm_setzero_si128();
    for (int Blocks = 0; Blocks < 255 && I + 16 <= Size; ++Blocks, I += 16)
      Lanes = _mm_sub_epi8(
          Lanes, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(At + I)), Feed));
    const __m128i Sums = _mm_sad_epu8(Lanes, _mm_setzero_si128());
    Total += static_cast<std::uint64_t>(_mm_cvtsi128_si32(Sums)) +
             static_cast<std::uint64_t>(_mm_cvtsi128_si32(_mm_srli_si128(Sums, 8)));
  }
  for (; I < Size; ++I)
    Total += At[I] == '\n';
  return Total;
}

}  // namespace

int main(int argc, char** argv) {
  const char* FileName = nullptr;
  const char* JsonName = nullptr;
  bool SmallPages = false;
  for (int Index = 1; Index < argc; ++Index) {
    const std::string_view Argument = argv[Index];
    if (Argument == "--json" && Index + 1 < argc)
      JsonName = argv[++Index];
    else if (Argument == "--small-pages")
      SmallPages = true;
    else if (!FileName && !Argument.starts_with("-"))
      FileName = argv[Index];
    else
      FileName = nullptr, Index = argc;
  }
  if (!FileName) {
    std::fprintf(stderr, "usage: zelk_limit FILE [--json OUT] [--small-pages]\n");
    return 2;
  }
  if (SmallPages && prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0) {
    std::perror("zelk_limit: prctl(PR_SET_THP_DISABLE)");
    return 2;
  }

  rusage Before{};
  getrusage(RUSAGE_SELF, &Before);
  const auto Start = std::chrono::steady_clock::now();

  const int File = open(FileName, O_RDONLY | O_CLOEXEC);
  struct stat Status {};
  if (File < 0 || fstat(File, &Status) != 0) {
    std::perror(FileName);
    return 1;
  }
  const auto Size = static_cast<std::size_t>(Status.st_size);
  // A block that starts on a huge page, as the press's text block does.
  const std::size_t Reserved = Size + HugePage;
  void* Mapped =
      mmap(nullptr, Reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (Mapped == MAP_FAILED) {
    std::perror("zelk_limit: mmap");
    return 1;
  }
  const auto Address = reinterpret_cast<std::uintptr_t>(Mapped);
  char* const Block = static_cast<char*>(Mapped) + ((HugePage - Address % HugePage) % HugePage);
  madvise(Block, Size, MADV_HUGEPAGE);

  const std::size_t Shares = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
  std::vector<std::uint64_t> Feeds(Shares, 0);
  std::vector<char> Complete(Shares, 0);
  const auto Work = [&](std::size_t Share) {
    const std::size_t From = Size / Shares * Share;
    const std::size_t To = Share + 1 == Shares ? Size : Size / Shares * (Share + 1);
    std::size_t Got = 0;
    while (From + Got < To) {
      const ssize_t Now =
          pread(File, Block + From + Got, std::min<std::size_t>(To - From - Got, 1u << 30),
                static_cast<off_t>(From + Got));
      if (Now <= 0) return;
      Got += static_cast<std::size_t>(Now);
    }
    Feeds[Share] = CountLineFeeds(Block + From, To - From);
    Complete[Share] = 1;
  };
  {
    std::vector<std::jthread> Helpers;
    for (std::size_t Share = 1; Share < Shares; ++Share)
      Helpers.emplace_back(Work, Share);
    Work(0);
  }
  close(File);

  const double Taken =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  rusage After{};
  getrusage(RUSAGE_SELF, &After);
  std::uint64_t Lines = 0;
  for (const std::uint64_t Count : Feeds)
    Lines += Count;
  const bool Whole = std::all_of(Complete.begin(), Complete.end(), [](char Done) { return Done; });

  char Line[512];
  std::snprintf(Line, sizeof Line,
                "{\"limit_s\":%.6f,\"line_feeds\":%llu,\"bytes\":%zu,\"threads\":%zu,"
                "\"user_s\":%.6f,\"system_s\":%.6f,\"peak_bytes\":%.0f}\n",
                Taken, static_cast<unsigned long long>(Lines), Size, Shares,
                CpuSeconds(After.ru_utime) - CpuSeconds(Before.ru_utime),
                CpuSeconds(After.ru_stime) - CpuSeconds(Before.ru_stime), PeakBytes());
  FILE* Out = JsonName ? std::fopen(JsonName, "a") : stdout;
  if (!Out) {
    std::perror(JsonName);
    return 1;
  }
  std::fputs(Line, Out);
  if (Out != stdout) std::fclose(Out);
  munmap(Mapped, Reserved);
  return Whole ? 0 : 1;
}
