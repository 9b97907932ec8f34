// One of the places that talk to the operating system: large files shown in place.
//
// Copying a large file into memory of our own is most of a load's time: every fresh page must
// be cleared first, and on a virtual machine faulted in by the host as well. The file's pages
// are in the system's cache already, so a large file is mapped instead. A mapping shows any
// later change to the file, though, and a file cut short under it faults on access; so a file
// is mapped only under a read lease. Then the system holds back any program that opens the
// file for writing or truncates it, and signals us first. On that signal the content is
// copied into memory of our own, which is put in the mapping's place at the same addresses
// (readers on other threads see the same bytes throughout), and the lease is given up, which
// lets the other program go on. Should the system break a lease before that (it waits
// /proc/sys/fs/lease-break-time seconds, 45 by default), the pages of the file that are gone
// read as zeros rather than end the program.

#include "toolkit/text/LeasedFile.h"

#if !defined(_WIN32)

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "toolkit/text/Parallel.h"

namespace {

// An address range of a mapped file, for the bus-error handler, which may take no lock.
// Empty when End is 0; written under HeldLock.
struct TRange {
  std::atomic<std::uintptr_t> Begin{0}, End{0};
};
constexpr std::size_t MostFiles = 64;
TRange Ranges[MostFiles];

struct THeld {
  void* Data;
  std::size_t Bytes;
  int Descriptor;
  TRange* Range;  // null once the content is our own
};

std::mutex HeldLock;
std::vector<THeld>& Held() {
  // Never destroyed: a block may outlive the end of main.
  static auto* const Files = new std::vector<THeld>;
  return *Files;
}

std::size_t PageBytes = 4096;
int WakeRead = -1, WakeWrite = -1;
struct sigaction EarlierBusAction;

void OnLeaseBreak(int) {
  const int Saved = errno;
  const char Byte = 0;
  [[maybe_unused]] const ssize_t Written = write(WakeWrite, &Byte, 1);
  errno = Saved;
}

void OnBusError(int, siginfo_t* Info, void*) {
  const auto At = reinterpret_cast<std::uintptr_t>(Info->si_addr);
  for (const TRange& Range : Ranges) {
    if (At < Range.Begin.load(std::memory_order_acquire) ||
        At >= Range.End.load(std::memory_order_acquire))
      continue;
    // Part of the file is gone under a mapping whose lease the system took back: that page
    // becomes zeros, and the access that faulted is made again.
    void* const Page = reinterpret_cast<void*>(At & ~(PageBytes - 1));
    if (mmap(Page, PageBytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
        MAP_FAILED)
      return;
    break;
  }
  // Not ours: the fault is made again under whatever handled it before.
  sigaction(SIGBUS, &EarlierBusAction, nullptr);
}

// The other program waits for the copy, which is mostly fresh pages: huge ones, faulted in
// on every core.
void CopyOnAllCores(void* To, const void* From, std::size_t Bytes) noexcept {
#if defined(MADV_HUGEPAGE)
  madvise(To, Bytes, MADV_HUGEPAGE);
#endif
  const auto Share = [&](std::size_t Shares, std::size_t Index) {
    const std::size_t Start = Parallel::ShareStart(Bytes, Shares, Index);
    std::memcpy(static_cast<char*>(To) + Start, static_cast<const char*>(From) + Start,
                Parallel::ShareStart(Bytes, Shares, Index + 1) - Start);
  };
  try {
    const std::size_t Shares = Parallel::SharesFor(Bytes, Parallel::BytesPerShare);
    Parallel::ForEachShare(Shares, [&](std::size_t Index) { Share(Shares, Index); });
  } catch (...) {
    Share(1, 0);
  }
}

void Forget(THeld& File) {
  if (!File.Range) return;
  File.Range->End.store(0, std::memory_order_release);
  File.Range->Begin.store(0, std::memory_order_release);
  File.Range = nullptr;
}

// For each held file that another program waits for: its content is copied into memory of
// our own, which takes the mapping's place, and its lease is given up. Without room for the
// copy the lease runs out, and the bus-error handler stands in.
void LetWaitingWritersGo() {
  const std::lock_guard Guard(HeldLock);
  for (THeld& File : Held()) {
    if (!File.Range || fcntl(File.Descriptor, F_GETLEASE) != F_UNLCK) continue;
    void* const Copy =
        mmap(nullptr, File.Bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (Copy == MAP_FAILED) continue;
    CopyOnAllCores(Copy, File.Data, File.Bytes);
    if (mprotect(Copy, File.Bytes, PROT_READ) != 0 ||
        mremap(Copy, File.Bytes, File.Bytes, MREMAP_MAYMOVE | MREMAP_FIXED, File.Data) ==
            MAP_FAILED) {
      munmap(Copy, File.Bytes);
      continue;
    }
    fcntl(File.Descriptor, F_SETLEASE, F_UNLCK);
    Forget(File);
  }
}

void WatchLeases() {
  for (;;) {
    char Bytes[64];
    const ssize_t Got = read(WakeRead, Bytes, sizeof Bytes);
    if (Got < 0 && errno == EINTR) continue;
    if (Got <= 0) return;
    LetWaitingWritersGo();
  }
}

// Sets up the signal handlers and the thread that answers lease breaks, once; false when that
// cannot be done, or another part of the process handles SIGIO already. Under HeldLock.
bool Ready() {
  static int State = 0;  // 1 ready, -1 refused
  if (State != 0) return State > 0;
  State = -1;
  struct sigaction Current;
  if (sigaction(SIGIO, nullptr, &Current) != 0 || (Current.sa_flags & SA_SIGINFO) != 0 ||
      Current.sa_handler != SIG_DFL)
    return false;
  int Pipe[2];
  if (pipe2(Pipe, O_CLOEXEC) != 0) return false;
  // A burst of signals may fill the pipe; one byte in it is wake enough.
  fcntl(Pipe[1], F_SETFL, O_NONBLOCK);
  WakeRead = Pipe[0];
  WakeWrite = Pipe[1];
  PageBytes = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  try {
    std::thread(WatchLeases).detach();
  } catch (...) {
    return false;
  }
  struct sigaction Bus {};
  Bus.sa_sigaction = OnBusError;
  Bus.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&Bus.sa_mask);
  struct sigaction Io {};
  Io.sa_handler = OnLeaseBreak;
  Io.sa_flags = SA_RESTART;
  sigemptyset(&Io.sa_mask);
  if (sigaction(SIGBUS, &Bus, &EarlierBusAction) != 0 || sigaction(SIGIO, &Io, nullptr) != 0)
    return false;
  State = 1;
  return true;
}

std::size_t RoundUp(std::size_t Bytes) {
  return (Bytes + PageBytes - 1) / PageBytes * PageBytes;
}

}  // namespace

std::optional<TFileBytes> TLeasedFiles::Map(int Descriptor, std::size_t Slack) noexcept {
  struct stat Status;
  if (fstat(Descriptor, &Status) != 0 || !S_ISREG(Status.st_mode) ||
      static_cast<std::size_t>(Status.st_size) < MapFrom)
    return std::nullopt;
  const std::lock_guard Guard(HeldLock);
  if (!Ready()) return std::nullopt;
  TRange* const Range = std::find_if(std::begin(Ranges), std::end(Ranges), [](const TRange& R) {
    return R.End.load(std::memory_order_relaxed) == 0;
  });
  if (Range == std::end(Ranges)) return std::nullopt;
  // Its own descriptor of the same open file, so that the lease lasts as long as the block.
  const int Own = fcntl(Descriptor, F_DUPFD_CLOEXEC, 0);
  if (Own < 0) return std::nullopt;
  const auto GiveUp = [&](void* Reserved, std::size_t Bytes) -> std::optional<TFileBytes> {
    if (Reserved) munmap(Reserved, Bytes);
    fcntl(Own, F_SETLEASE, F_UNLCK);
    close(Own);
    return std::nullopt;
  };
  if (fcntl(Own, F_SETLEASE, F_RDLCK) != 0) return GiveUp(nullptr, 0);
  // From here on the file holds still; its size may have changed before.
  if (fstat(Own, &Status) != 0 || Status.st_size <= 0) return GiveUp(nullptr, 0);
  const auto Size = static_cast<std::size_t>(Status.st_size);
  // Address room for the file and the slack after it, which stays anonymous zeros where the
  // file's last page does not hold it (past the file's end that page reads as zeros).
  const std::size_t Bytes = RoundUp(Size + Slack);
  void* const Base =
      mmap(nullptr, Bytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (Base == MAP_FAILED) return GiveUp(nullptr, 0);
  if (mmap(Base, Size, PROT_READ, MAP_PRIVATE | MAP_FIXED, Own, 0) == MAP_FAILED)
    return GiveUp(Base, Bytes);
  try {
    Held().push_back({Base, Bytes, Own, Range});
  } catch (...) {
    return GiveUp(Base, Bytes);
  }
  Range->Begin.store(reinterpret_cast<std::uintptr_t>(Base), std::memory_order_release);
  Range->End.store(reinterpret_cast<std::uintptr_t>(Base) + RoundUp(Size),
                   std::memory_order_release);
  TFileBytes Result;
  Result.Block = TLargeBlock(Base, Bytes, Own);
  Result.Size = Size;
  return Result;
}

void TLeasedFiles::Release(void* Data, std::size_t Bytes, int Descriptor) noexcept {
  const std::lock_guard Guard(HeldLock);
  std::vector<THeld>& Files = Held();
  const auto File =
      std::find_if(Files.begin(), Files.end(), [&](const THeld& F) { return F.Data == Data; });
  if (File != Files.end()) {
    Forget(*File);
    Files.erase(File);
  }
  munmap(Data, Bytes);
  fcntl(Descriptor, F_SETLEASE, F_UNLCK);
  close(Descriptor);
}

#endif
