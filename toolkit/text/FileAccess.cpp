// One of the places that talk to the operating system: file reading.

#include "toolkit/text/FileAccess.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "toolkit/text/Errors.h"
#include "toolkit/text/Parallel.h"
#include "toolkit/text/Stages.h"
#include "toolkit/text/SystemPath.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#endif

namespace {

const QString NotRegularFile = QStringLiteral("Not a regular file");

// Reads through ReadAt(Buffer, Count, Offset) -> bytes read (0 at the end) into a block of at
// least ExpectedSize + Slack bytes. The expected bytes are read in shares on several threads:
// copying a large file out of the system's cache is most of a load's time, and it spreads over
// the cores. Whatever is missing from them (a file that shrank) is then read in order from
// where the content stops being whole. Past the expected size the file is read only when
// Growing allows it, in a block grown to hold it; otherwise a file that grew is only noted as
// such (Grew), so that the caller can read it again into a block of its new size rather than
// hold two copies at once.
//
// Shares are read a piece at a time, small enough that the observer finds each piece still in
// the processor's cache, and end within a piece when their passes are stopped
// (Parallel::Stopping); the read shows how far it has come (the stage's work) a few megabytes
// at a time.
template <typename ReadAtFn>
TFileBytes ReadAll(std::size_t ExpectedSize, std::size_t Slack, bool Growing,
                   TReadObserver* Observer, ReadAtFn ReadAt) {
  constexpr std::size_t Piece = std::size_t{256} << 10;
  constexpr std::size_t Told = std::size_t{4} << 20;
  TFileBytes Result;
  std::size_t Capacity = ExpectedSize;
  Result.Block = TLargeBlock(Capacity + Slack);
  BeginStageWork(TStage::Read, ExpectedSize);

  const std::size_t Shares = Parallel::SharesFor(ExpectedSize, Parallel::BytesPerShare);
  if (Observer) {
    char* const Base = static_cast<char*>(Result.Block.Get());
    const std::size_t Leading =
        ExpectedSize == 0
            ? 0
            : ReadAt(Base, std::min(ExpectedSize, TReadObserver::LeadingBytes), std::size_t{0});
    Observer->Begin(Base, ExpectedSize, Shares, Leading);
  }
  std::vector<std::size_t> Filled(Shares, 0);
  Parallel::ForEachShare(Shares, [&](std::size_t Share) {
    const std::size_t Start = Parallel::ShareStart(ExpectedSize, Shares, Share);
    const std::size_t End = Parallel::ShareStart(ExpectedSize, Shares, Share + 1);
    char* const Base = static_cast<char*>(Result.Block.Get());
    std::size_t& Got = Filled[Share];
    std::size_t Untold = 0;
    while (Start + Got < End && !Parallel::Stopping()) {
      const std::size_t Now =
          ReadAt(Base + Start + Got, std::min(End - Start - Got, Piece), Start + Got);
      if (Now == 0) break;
      if (Observer) Observer->Arrived(Share, Start + Got, Start + Got + Now);
      Got += Now;
      Untold += Now;
      if (Untold >= Told) AddStageWork(std::exchange(Untold, 0));
    }
    // A stopped read's result is thrown away: only one that ran to its end tells the rest.
    if (Untold > 0 && !Parallel::Stopping()) AddStageWork(Untold);
  });
  for (std::size_t Share = 0; Share < Shares; ++Share) {
    Result.Size += Filled[Share];
    if (Result.Size < Parallel::ShareStart(ExpectedSize, Shares, Share + 1)) break;
  }

  for (;;) {
    char* Base = static_cast<char*>(Result.Block.Get());
    if (Result.Size < Capacity) {
      const std::size_t Got = ReadAt(Base + Result.Size, Capacity - Result.Size, Result.Size);
      if (Got == 0) break;
      Result.Size += Got;
      continue;
    }
    // Full: the file either ends here or grew after its size was taken.
    std::array<char, 65536> Probe{};
    const std::size_t Got = ReadAt(Probe.data(), Probe.size(), Result.Size);
    if (Got == 0) break;
    if (!Growing) {
      Result.Grew = true;
      break;
    }
    const std::size_t Grown = Capacity + std::max(Capacity / 2, Probe.size());
    TLargeBlock Bigger(Grown + Slack);
    std::memcpy(Bigger.Get(), Base, Result.Size);
    std::memcpy(static_cast<char*>(Bigger.Get()) + Result.Size, Probe.data(), Got);
    Result.Block = std::move(Bigger);
    Result.Size += Got;
    Capacity = Grown;
  }
  // The slack is read by scans of the text; make it defined.
  std::memset(static_cast<char*>(Result.Block.Get()) + Result.Size, 0, Slack);
  return Result;
}

}  // namespace

#if defined(_WIN32)

namespace {

QString SystemMessage(DWORD Code) {
  wchar_t* Text = nullptr;
  const DWORD Length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, Code, 0, reinterpret_cast<wchar_t*>(&Text), 0, nullptr);
  const QString Message = QString::fromWCharArray(Text, static_cast<int>(Length));
  LocalFree(Text);
  return Message;
}

struct THandleCloser {
  HANDLE Handle;
  ~THandleCloser() { CloseHandle(Handle); }
};

// FileName as the system is to open it. Paths of MAX_PATH characters or more open only in the
// extended form, which the system takes literally: so such a path is first made full and
// normalised as the system would have done, then marked ("\\?\" or "\\?\UNC\").
std::wstring SystemPath(const QString& FileName) {
  std::wstring Path = FileName.toStdWString();
  if (Path.size() < MAX_PATH || Path.starts_with(L"\\\\?\\")) return Path;
  const DWORD Needed = GetFullPathNameW(Path.c_str(), 0, nullptr, nullptr);
  if (Needed == 0) return Path;
  std::wstring Full(Needed, L'\0');
  const DWORD Length = GetFullPathNameW(Path.c_str(), Needed, Full.data(), nullptr);
  if (Length == 0 || Length >= Needed) return Path;
  Full.resize(Length);
  if (Full.starts_with(L"\\\\.\\") || Full.starts_with(L"\\\\?\\")) return Full;
  if (Full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + Full.substr(2);
  return L"\\\\?\\" + Full;
}

// Writes a byte of every page of the Count bytes at Buffer, whose content is about to be read
// over. Under Wine a read into fresh pages has every page mapped for reading first and then
// replaced for the copy, and the replacement flushes the address cache of every core the
// process runs on (seen: 0.8 s of kernel time for a 100 MB file, where the copy takes 0.05 s);
// a page written first is the process's own at its first fault. On Windows it only moves the
// first fault of each page out of the read.
void TouchForWriting(char* Buffer, std::size_t Count) noexcept {
  constexpr std::size_t Page = 4096;
  auto* const Bytes = static_cast<volatile char*>(Buffer);
  for (std::size_t At = 0; At < Count; At += Page)
    Bytes[At] = 0;
}

}  // namespace

TFileBytes ReadWholeFile(const QString& FileName, std::size_t Slack, TReadObserver* Observer) {
  // Read sharing only: the open fails while another program holds the file open for writing.
  const HANDLE File = CreateFileW(SystemPath(FileName).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (File == INVALID_HANDLE_VALUE) throw EFileOpenError(FileName, SystemMessage(GetLastError()));
  THandleCloser Closer{File};
  LARGE_INTEGER Size;
  if (GetFileType(File) != FILE_TYPE_DISK) throw EFileOpenError(FileName, NotRegularFile);
  if (!GetFileSizeEx(File, &Size)) throw EFileOpenError(FileName, SystemMessage(GetLastError()));
  // No other program can write the file while it is open here: what lies past its size was
  // there before.
  return ReadAll(static_cast<std::size_t>(Size.QuadPart), Slack, true, Observer,
                 [&](char* Buffer, std::size_t Count, std::size_t Offset) -> std::size_t {
                   // An offset on a handle opened for ordinary reads makes the read positional,
                   // so that readers of different shares do not move each other's place.
                   OVERLAPPED At{};
                   At.Offset = static_cast<DWORD>(Offset);
                   At.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(Offset) >> 32);
                   DWORD Got = 0;
                   const DWORD Ask = static_cast<DWORD>(std::min<std::size_t>(Count, 1u << 30));
                   TouchForWriting(Buffer, Ask);
                   if (!ReadFile(File, Buffer, Ask, &Got, &At)) {
                     const DWORD Code = GetLastError();
                     if (Code == ERROR_HANDLE_EOF) return 0;
                     throw EFileOpenError(FileName, SystemMessage(Code));
                   }
                   return Got;
                 });
}

#else

namespace {

QString SystemMessage(int Code) {
  return QString::fromStdString(std::generic_category().message(Code));
}

struct TDescriptorCloser {
  explicit TDescriptorCloser(int Descriptor) noexcept : Descriptor(Descriptor) {}
  ~TDescriptorCloser() { close(Descriptor); }
  TDescriptorCloser(const TDescriptorCloser&) = delete;
  TDescriptorCloser& operator=(const TDescriptorCloser&) = delete;
  int Descriptor;
};

bool SameState(const struct stat& A, const struct stat& B) {
  return A.st_ino == B.st_ino && A.st_size == B.st_size && A.st_mtim.tv_sec == B.st_mtim.tv_sec &&
         A.st_mtim.tv_nsec == B.st_mtim.tv_nsec && A.st_ctim.tv_sec == B.st_ctim.tv_sec &&
         A.st_ctim.tv_nsec == B.st_ctim.tv_nsec;
}

// Reads that saw the file change are tried again this many times in all; a file that never
// holds still is refused rather than shown as a mix of its states.
constexpr int ReadAttempts = 3;

const QString KeptChanging = QStringLiteral("The file kept changing while it was read");

// Opens Path for reading after looking at what it names, through a descriptor that only
// names it: opening a FIFO for reading would let a writer waiting for a reader go on, and it
// would lose what it writes once the descriptor is closed. The file looked at is the one opened,
// whatever happens to the name in between. Returns the descriptor; throws EFileOpenError.
int OpenRegularFile(const QString& FileName, const QByteArray& Path) {
  const auto Open = [](const char* Name, int Flags) {
    int Descriptor = 0;
    do {
      // open() is the system's interface, variadic for the mode a new file would get.
      Descriptor = open(Name, Flags | O_CLOEXEC);  // NOLINT(cppcoreguidelines-pro-type-vararg)
    } while (Descriptor < 0 && errno == EINTR);
    return Descriptor;
  };
  const int Named = Open(Path.constData(), O_PATH);
  if (Named < 0) throw EFileOpenError(FileName, SystemMessage(errno));
  const TDescriptorCloser NamedCloser{Named};
  struct stat Status {};
  if (fstat(Named, &Status) != 0) throw EFileOpenError(FileName, SystemMessage(errno));
  if (S_ISDIR(Status.st_mode)) throw EFileOpenError(FileName, SystemMessage(EISDIR));
  if (!S_ISREG(Status.st_mode)) throw EFileOpenError(FileName, NotRegularFile);
  // Non-blocking, so that a file that is not regular after all (below) cannot hang the window.
  constexpr int ReadFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY;
  int Descriptor =
      Open(QByteArray("/proc/self/fd/" + QByteArray::number(Named)).constData(), ReadFlags);
  // Without the system's process folder the name is opened again, and checked below.
  if (Descriptor < 0 && errno == ENOENT) Descriptor = Open(Path.constData(), ReadFlags);
  if (Descriptor < 0) throw EFileOpenError(FileName, SystemMessage(errno));
  return Descriptor;
}

}  // namespace

TFileBytes ReadWholeFile(const QString& FileName, std::size_t Slack, TReadObserver* Observer) {
  const TDescriptorCloser Closer{OpenRegularFile(FileName, PathToSystem(FileName))};
  const int Descriptor = Closer.Descriptor;

  // Linux has no mandatory locks, so another program may write, truncate or replace the file
  // while it is read. What is shown must be the file as it stood at one moment: a read during
  // which the file's size or change times moved is done again from the start, into a block of
  // its new size once the one before is let go.
  for (int Attempt = 1;; ++Attempt) {
    struct stat Before {};
    if (fstat(Descriptor, &Before) != 0) throw EFileOpenError(FileName, SystemMessage(errno));
    if (S_ISDIR(Before.st_mode)) throw EFileOpenError(FileName, SystemMessage(EISDIR));
    if (!S_ISREG(Before.st_mode)) throw EFileOpenError(FileName, NotRegularFile);

    // Past its size, a file is read only far enough to see that it grew, which makes the read
    // start again; chasing a writer that never stops would never end. Files that report no
    // size, as some system files do, are read to their end.
    const auto Size = static_cast<std::size_t>(Before.st_size);
    TFileBytes Bytes = ReadAll(
        Size, Slack, Size == 0, Observer,
        [&](char* Buffer, std::size_t Count, std::size_t Offset) -> std::size_t {
          if (Size > 0 && Offset > Size) return 0;
          for (;;) {
            const ssize_t Got = pread(Descriptor, Buffer, std::min<std::size_t>(Count, 1u << 30),
                                      static_cast<off_t>(Offset));
            if (Got >= 0) return static_cast<std::size_t>(Got);
            if (errno != EINTR) throw EFileOpenError(FileName, SystemMessage(errno));
          }
        });
    struct stat After {};
    if (fstat(Descriptor, &After) != 0) throw EFileOpenError(FileName, SystemMessage(errno));
    if (!Bytes.Grew && SameState(Before, After)) return Bytes;
    if (Attempt == ReadAttempts) throw EFileOpenError(FileName, KeptChanging);
  }
}

#endif
