// Whatever stands under the data file's name, a load ends in one of two ways: the whole file
// laid out by the rules, or an error with a clear message and the grid exactly as it was. It
// never blocks.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QStorageInfo>
#include <QThread>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>

#include "import/CsvLoader.h"
#include "tests/HostileFile.h"
#include "tests/TestFiles.h"
#include "tests/support/AddressSpace.h"
#include "tests/support/CsvReference.h"
#include "toolkit/text/Errors.h"
#include "toolkit/text/Parallel.h"
#include "toolkit/widgets/StringGrid.h"

namespace {

// Reads of one chosen file can be made to stop short, fail, or change the file on the way, the
// way another program could at any moment; every other read passes straight through.
struct TReadTrap {
  std::atomic<bool> Armed{false};
  dev_t Device = 0;
  ino_t Inode = 0;
  std::atomic<int> Calls{0};
  // Does the read's work for call number Call (from 0) on the chosen file.
  std::function<ssize_t(int Descriptor, void* Buffer, std::size_t Count, off_t Offset, int Call)>
      Read;
};
TReadTrap Trap;

// Has the trap do Read for the reads of the file at Path from now on, counted from 0; false
// when the file cannot be found.
bool TrapReadsOf(const QString& Path, decltype(TReadTrap::Read) Read) {
  struct stat Status;
  if (stat(QFile::encodeName(Path).constData(), &Status) != 0) return false;
  Trap.Device = Status.st_dev;
  Trap.Inode = Status.st_ino;
  Trap.Calls = 0;
  Trap.Read = std::move(Read);
  return true;
}

ssize_t RealRead(int Descriptor, void* Buffer, std::size_t Count, off_t Offset) {
  return syscall(SYS_pread64, Descriptor, Buffer, Count, Offset);
}

ssize_t TrappedRead(int Descriptor, void* Buffer, std::size_t Count, off_t Offset) {
  if (Trap.Armed.load()) {
    struct stat Status;
    if (fstat(Descriptor, &Status) == 0 && Status.st_dev == Trap.Device &&
        Status.st_ino == Trap.Inode)
      return Trap.Read(Descriptor, Buffer, Count, Offset, Trap.Calls++);
  }
  return RealRead(Descriptor, Buffer, Count, Offset);
}

}  // namespace

// Take the place of the C library's positional reads for the whole test program, the loader
// included.
extern "C" ssize_t pread(int Descriptor, void* Buffer, std::size_t Count, off_t Offset) {
  return TrappedRead(Descriptor, Buffer, Count, Offset);
}
extern "C" ssize_t pread64(int Descriptor, void* Buffer, std::size_t Count, off_t Offset) {
  return TrappedRead(Descriptor, Buffer, Count, Offset);
}

namespace {

using CsvReference::TGridSnapshot;

using HostileFiles::HostileFile;

// Has the file system judge this thread's accesses as an ordinary user's, also when the tests
// run as root, whose rights would otherwise open any file.
class TOrdinaryUser {
 public:
  TOrdinaryUser() {
    if (geteuid() != 0) return;
    setfsuid(Nobody);
    Switched = setfsuid(static_cast<uid_t>(-1)) == Nobody;
  }
  ~TOrdinaryUser() {
    if (Switched) setfsuid(0);
  }
  bool Active() const { return geteuid() != 0 || Switched; }

 private:
  static constexpr uid_t Nobody = 65534;
  bool Switched = false;
};

std::string Bytes(const QString& Path) {
  QFile File(Path);
  if (!File.open(QIODevice::ReadOnly)) return {};
  return File.readAll().toStdString();
}

// Things other than a regular file, named like the data file or reached through a link of
// that name.

enum class TKind { Directory, Fifo, FifoWithWriter, CharacterDevice, Socket, Unreadable };

struct TSpecialCase {
  const char* Name;
  TKind Kind;
  const char* Cause;
  friend void PrintTo(const TSpecialCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

const TSpecialCase SpecialCases[] = {
    {"Directory", TKind::Directory, "Is a directory"},
    {"Fifo", TKind::Fifo, "Not a regular file"},
    {"FifoWithWriter", TKind::FifoWithWriter, "Not a regular file"},
    {"CharacterDevice", TKind::CharacterDevice, "Not a regular file"},
    {"Socket", TKind::Socket, "Not a regular file"},
    {"Unreadable", TKind::Unreadable, "Permission denied"},
};

class SpecialFile : public HostileFile,
                    public testing::WithParamInterface<std::tuple<TSpecialCase, bool>> {
 protected:
  void TearDown() override {
    for (const int Descriptor : Open)
      close(Descriptor);
  }

  // Makes a thing of Kind at Where; returns why it cannot be made here, or empty text.
  std::string Make(TKind Kind, const QString& Where) {
    const QByteArray Path = QFile::encodeName(Where);
    switch (Kind) {
      case TKind::Directory:
        return mkdir(Path.constData(), 0755) == 0 ? "" : std::strerror(errno);
      case TKind::Fifo:
      case TKind::FifoWithWriter:
        if (mkfifo(Path.constData(), 0644) != 0) return std::strerror(errno);
        // Read-write opens a FIFO without blocking, and keeps a writer on it that never writes.
        if (Kind == TKind::FifoWithWriter)
          Open.push_back(open(Path.constData(), O_RDWR | O_NONBLOCK));
        return "";
      case TKind::CharacterDevice:
        return mknod(Path.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0
                   ? ""
                   : "cannot make a device node here: " + std::string(std::strerror(errno));
      case TKind::Socket: {
        const int Socket = socket(AF_UNIX, SOCK_STREAM, 0);
        Open.push_back(Socket);
        sockaddr_un Address{};
        Address.sun_family = AF_UNIX;
        std::strncpy(Address.sun_path, Path.constData(), sizeof Address.sun_path - 1);
        if (bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0)
          return std::strerror(errno);
        listen(Socket, 1);
        return "";
      }
      case TKind::Unreadable:
        Dir.Write(Where.section('/', -1), "a,b\nc,d\n");
        // An ordinary user must reach the folder to be refused the file itself.
        chmod(QFile::encodeName(Dir.Path("")).constData(), 0755);
        return chmod(Path.constData(), 0) == 0 ? "" : std::strerror(errno);
    }
    return "unknown kind";
  }

  std::vector<int> Open;
};

TEST_P(SpecialFile, IsRefusedWithoutBlocking) {
  const auto& [Case, Linked] = GetParam();
  const QString Path = Dir.Path("zelk.csv");
  if (Linked) {
    // Where no device node can be made, the link goes to the system's null device.
    const std::string Why = Make(Case.Kind, Dir.Path("target"));
    const char* Target = Why.empty() ? "target" : "/dev/null";
    if (!Why.empty() && Case.Kind != TKind::CharacterDevice) GTEST_SKIP() << Why;
    ASSERT_EQ(symlink(Target, QFile::encodeName(Path).constData()), 0) << std::strerror(errno);
  } else if (const std::string Why = Make(Case.Kind, Path); !Why.empty()) {
    GTEST_SKIP() << Why;
  }

  std::optional<TOrdinaryUser> User;
  if (Case.Kind == TKind::Unreadable) {
    User.emplace();
    if (!User->Active()) GTEST_SKIP() << "cannot take an ordinary user's file rights (setfsuid)";
    // Opened as the loader would, since access() judges by the real user, not the file user.
    if (const int Opened = open(QFile::encodeName(Path).constData(), O_RDONLY); Opened >= 0) {
      close(Opened);
      GTEST_SKIP() << "this file system lets an ordinary user read a file of mode 000";
    }
  }
  ExpectRefused(Path, Case.Cause);
}

INSTANTIATE_TEST_SUITE_P(All, SpecialFile,
                         testing::Combine(testing::ValuesIn(SpecialCases), testing::Bool()),
                         [](const auto& Info) {
                           return std::string(std::get<0>(Info.param).Name) +
                                  (std::get<1>(Info.param) ? "ThroughLink" : "");
                         });

// Another program waits in open() to write to a FIFO of the data file's name until a reader
// comes. A press refuses the FIFO without opening it: the writer goes on waiting, and what it
// writes reaches the reader it was waiting for, whole.
TEST_F(HostileFile, FifoIsRefusedWithoutReleasingAWriterWaitingForAReader) {
  const QString Path = Dir.Path("zelk.csv");
  const QByteArray Name = QFile::encodeName(Path);
  ASSERT_EQ(mkfifo(Name.constData(), 0644), 0) << std::strerror(errno);
  QProcess Writer;
  Writer.start("/bin/sh", {"-c", "printf 'data for the reader' > \"$0\"", Path});
  ASSERT_TRUE(Writer.waitForStarted());
  // The writer is in its open() once its only system call under way is one.
  const QString Calls = QStringLiteral("/proc/%1/syscall").arg(Writer.processId());
  const auto InOpen = [&] {
    QFile Call(Calls);
    if (!Call.open(QIODevice::ReadOnly)) return false;
    const QByteArray Number = Call.readAll().split(' ').value(0);
    return Number == QByteArray::number(SYS_openat) || Number == QByteArray::number(SYS_open);
  };
  for (int Look = 0; Look < 2000 && !InOpen(); ++Look)
    QThread::msleep(10);
  ASSERT_TRUE(InOpen()) << "the writer never waited in open()";

  ExpectRefused(Path, "Not a regular file");
  // Had the press opened the FIFO, the writer would have gone on, written to no reader and
  // been ended by the system: give it a moment to show it.
  EXPECT_FALSE(Writer.waitForFinished(1000)) << "the writer went on without a reader";

  // Opened without waiting for a writer, then read to its end: a writer that is gone leaves
  // nothing to read, rather than a reader that waits for ever.
  const int Reader = open(Name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(Reader, 0) << std::strerror(errno);
  fcntl(Reader, F_SETFL, fcntl(Reader, F_GETFL) & ~O_NONBLOCK);
  std::string Received;
  std::array<char, 256> Piece{};
  for (ssize_t Got; (Got = read(Reader, Piece.data(), Piece.size())) > 0;)
    Received.append(Piece.data(), static_cast<std::size_t>(Got));
  close(Reader);
  EXPECT_EQ(Received, "data for the reader");
  ASSERT_TRUE(Writer.waitForFinished(20'000));
  EXPECT_EQ(Writer.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(Writer.exitCode(), 0);
}

TEST_F(HostileFile, BrokenLinksAreRefused) {
  const struct {
    const char* Target;
    const char* Cause;
  } Cases[] = {{"missing.csv", "No such file or directory"},
               {"zelk.csv", "Too many levels of symbolic links"}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Target);
    const QString Path = Dir.Path("zelk.csv");
    std::remove(QFile::encodeName(Path).constData());
    ASSERT_EQ(symlink(Case.Target, QFile::encodeName(Path).constData()), 0);
    ExpectRefused(Path, Case.Cause);
  }
}

long PeakResidentKilobytes() {
  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
  return Usage.ru_maxrss;
}

TEST_F(HostileFile, LineOf200MegabytesFailsInLittleMoreMemoryThanTheFile) {
  constexpr long Megabyte = 1 << 20, Size = 200 * Megabyte;
  const QString Path = Dir.Path("zelk.csv");
  {
    QFile File(Path);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    const QByteArray Chunk(Megabyte, 'x');
    for (long Written = 0; Written < Size; Written += Megabyte)
      ASSERT_EQ(File.write(Chunk), Megabyte);
  }
  const long PeakBefore = PeakResidentKilobytes();
  ExpectError(Path, "List index out of bounds (1)");
  // The whole file is read, as the rules say, but nothing is copied per character. How long it
  // takes is the benchmark's to judge, not a test's on a shared machine.
  EXPECT_LT(PeakResidentKilobytes() - PeakBefore, Size / 1024 * 3 / 2);
}

// Another program changes the file between its size being taken and the end of the read. The
// read trap lets the change fall at exactly that moment.

std::string Sample() {
  std::string Bytes;
  for (int Line = 0; Line < 4000; ++Line)
    Bytes += "r" + std::to_string(Line) + ",alpha,\"be,ta\",gamma delta epsilon\r\n";
  return Bytes;
}

struct TChangeCase {
  const char* Name;
  // Does read number Call of the file at Path: reads into Buffer and changes the file.
  std::function<ssize_t(const QString& Path, int Descriptor, void* Buffer, std::size_t Count,
                        off_t Offset, int Call)>
      Read;
  // Whether the load must show the file's final content rather than its first; or the cause
  // of the error it must give.
  bool ShowsFinalContent;
  const char* Cause;
  friend void PrintTo(const TChangeCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

void Append(const QString& Path, std::string_view Bytes) {
  QFile File(Path);
  if (File.open(QIODevice::Append)) File.write(Bytes.data(), static_cast<qint64>(Bytes.size()));
}

const TChangeCase ChangeCases[] = {
    {"Grows",
     [](const QString& Path, int Descriptor, void* Buffer, std::size_t Count, off_t Offset,
        int Call) {
       const ssize_t Got = RealRead(Descriptor, Buffer, Count, Offset);
       if (Call == 0) Append(Path, Sample() + Sample() + "end,of,growth");
       return Got;
     },
     true, nullptr},
    // At the first read of the content itself (read 0 looks at the first few bytes alone),
    // shrinking to lines that still make a grid.
    {"Shrinks",
     [](const QString& Path, int Descriptor, void* Buffer, std::size_t Count, off_t Offset,
        int Call) {
       const ssize_t Got = RealRead(Descriptor, Buffer, Call == 1 ? Count / 2 : Count, Offset);
       if (Call == 1) truncate(QFile::encodeName(Path).constData(), static_cast<off_t>(Count / 3));
       return Got;
     },
     true, nullptr},
    {"Vanishes",
     [](const QString& Path, int Descriptor, void* Buffer, std::size_t Count, off_t Offset,
        int Call) {
       const ssize_t Got = RealRead(Descriptor, Buffer, Call == 0 ? Count / 2 : Count, Offset);
       if (Call == 0) std::remove(QFile::encodeName(Path).constData());
       return Got;
     },
     false, nullptr},
    {"IsReplaced",
     [](const QString& Path, int Descriptor, void* Buffer, std::size_t Count, off_t Offset,
        int Call) {
       const ssize_t Got = RealRead(Descriptor, Buffer, Call == 0 ? Count / 2 : Count, Offset);
       if (Call == 0) {
         const QString Other = Path + ".new";
         Append(Other, "other,file\nentirely,\n");
         std::rename(QFile::encodeName(Other).constData(), QFile::encodeName(Path).constData());
       }
       return Got;
     },
     false, nullptr},
    {"KeepsChanging",
     [](const QString& Path, int Descriptor, void* Buffer, std::size_t Count, off_t Offset, int) {
       const ssize_t Got = RealRead(Descriptor, Buffer, Count, Offset);
       Append(Path, "one,more,line\n");
       return Got;
     },
     false, "The file kept changing while it was read"},
    {"ReadFails",
     [](const QString&, int Descriptor, void* Buffer, std::size_t Count, off_t Offset,
        int Call) -> ssize_t {
       if (Call == 0) return RealRead(Descriptor, Buffer, Count / 2, Offset);
       errno = EIO;
       return -1;
     },
     false, "Input/output error"},
    {"ReadIsInterrupted",
     [](const QString&, int Descriptor, void* Buffer, std::size_t Count, off_t Offset,
        int Call) -> ssize_t {
       if (Call != 0) return RealRead(Descriptor, Buffer, Count, Offset);
       errno = EINTR;
       return -1;
     },
     false, nullptr},
};

// Large files are read in shares on several threads; the same changes must be caught there.
class ChangingFile : public HostileFile,
                     public testing::WithParamInterface<std::tuple<TChangeCase, std::size_t>> {
 protected:
  void TearDown() override { Trap.Armed = false; }
};

TEST_P(ChangingFile, GivesOneConsistentStateOrAClearError) {
  const auto& [Case, Shares] = GetParam();
  const Parallel::TFixedShares Fixed(Shares);
  const std::string Original = Sample();
  const QString Path = Dir.Write("zelk.csv", Original);
  ASSERT_TRUE(TrapReadsOf(
      Path, [&](int Descriptor, void* Buffer, std::size_t Count, off_t Offset, int Call) {
        return Case.Read(Path, Descriptor, Buffer, Count, Offset, Call);
      }));
  Trap.Armed = true;

  if (Case.Cause) {
    ExpectRefused(Path, Case.Cause);
    EXPECT_GT(Trap.Calls, 1) << "the trap did not see the load's reads";
    return;
  }
  const TGridSnapshot Before = Snapshot();
  LoadCsvIntoGrid(Path, Grid);
  Trap.Armed = false;
  EXPECT_GT(Trap.Calls, 1) << "the trap did not see the load's reads";
  const std::string Content = Case.ShowsFinalContent ? Bytes(Path) : Original;
  ASSERT_EQ(Case.ShowsFinalContent, Content != Original) << "the change did not happen";
  EXPECT_EQ(CsvReference::CheckLoaded(Grid,
                                      CsvReference::Load(QByteArrayView(
                                          Content.data(), static_cast<qsizetype>(Content.size()))),
                                      Before),
            "");
}

// A grid holds 2,147,483,647 rows, the top one its header: a file of one line fewer loads
// wherever memory allows it, and a file of one more line is refused for what it is, a limit.
TEST_F(HostileFile, AsManyLinesAsAGridHoldsLoadAndOneMoreIsRefused) {
#if defined(ZELK_ADDRESS_SANITIZER)
  GTEST_SKIP() << "two gigabytes of lines are the plain build's to read";
#endif
  constexpr qint64 Lines = 2'147'483'646, Chunk = qint64{1} << 26;
  if (QStorageInfo(Dir.Path("")).bytesAvailable() < 3 * Lines)
    GTEST_SKIP() << "no room here for a file of two gigabytes";
  const QString Path = Dir.Path("zelk.csv");
  {
    QFile File(Path);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    const QByteArray Breaks(Chunk, '\n');
    for (qint64 Written = 0; Written < Lines; Written += Chunk)
      ASSERT_GT(File.write(Breaks.constData(), std::min(Chunk, Lines - Written)), 0);
  }
  try {
    LoadCsvIntoGrid(Path, Grid);
  } catch (const std::bad_alloc&) {
    GTEST_SKIP() << "not enough memory here for two gigabytes of lines";
  }
  EXPECT_EQ(Grid.RowCount(), 2'147'483'647);
  EXPECT_EQ(Grid.Cells(0, 2'147'483'646), "");

  Append(Path, "\n");
  ExpectError(Path, "Too many lines (more than 2,147,483,646)");
}

// A file that another program appends to while it is read is read again whole, into a block of
// its new size once the first one is let go: never two copies at once. The test process caps
// its own address space at room for the file and less than half as much again.
TEST_F(HostileFile, FileThatGrowsWhileReadNeedsNoSecondCopy) {
#if defined(ZELK_ADDRESS_SANITIZER)
  GTEST_SKIP() << "AddressSanitizer maps terabytes of shadow memory, so no address-space limit "
                  "can make one allocation fail; the plain build runs this test";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  constexpr std::size_t Megabyte = std::size_t{1} << 20, Size = 96 * Megabyte;
  constexpr std::string_view Line = "a,b,c\n";
  std::string Content;
  Content.reserve(Size);
  while (Content.size() + Line.size() <= Size)
    Content += Line;
  const QString Path = Dir.Write("zelk.csv", Content);
  const std::size_t Lines = Content.size() / Line.size();
  Content = {};
  ASSERT_TRUE(TrapReadsOf(
      Path, [&](int Descriptor, void* Buffer, std::size_t Count, off_t Offset, int Call) {
        const ssize_t Got = RealRead(Descriptor, Buffer, Count, Offset);
        if (Call == 0) Append(Path, "grown,by,a line\n");
        return Got;
      }));
  const auto Load = [&] {
    const Parallel::TFixedShares OneShare(1);
    Trap.Armed = true;
    AddressSpace::Limit(AddressSpace::InUse() + Size * 13 / 10 + 16 * Megabyte);
    try {
      LoadCsvIntoGrid(Path, Grid);
    } catch (const std::bad_alloc&) {
      AddressSpace::Limit(RLIM_INFINITY);
      std::fprintf(stderr, "out of memory\n");
      std::_Exit(1);
    }
    AddressSpace::Limit(RLIM_INFINITY);
    const bool Whole = Grid.RowCount() == static_cast<int>(Lines) + 2 &&
                       Grid.Cells(2, Grid.RowCount() - 1) == "a line";
    std::fprintf(stderr, Whole ? "loaded whole\n" : "loaded wrong\n");
    std::_Exit(Whole ? 0 : 2);
  };
  EXPECT_EXIT(Load(), testing::ExitedWithCode(0), "loaded whole");
}

INSTANTIATE_TEST_SUITE_P(All, ChangingFile,
                         testing::Combine(testing::ValuesIn(ChangeCases), testing::Values(1, 3)),
                         [](const auto& Info) {
                           return std::string(std::get<0>(Info.param).Name) + "In" +
                                  std::to_string(std::get<1>(Info.param)) + "Shares";
                         });

}  // namespace
