// The old floor, kept for information: the file read on one thread into fresh memory of small
// pages. Allocates a block the size of the file, reads the file into it, touches every page of
// it, and prints the number of bytes read. Run and timed as a whole command (start, read, exit,
// unmapping), as wc -l is. It is not the machine's limit (zelk_limit is): the press reads on
// every core into memory advised for huge pages and is timed inside its process.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zelk_read_floor FILE\n");
    return 2;
  }
  const int File = open(argv[1], O_RDONLY);
  struct stat Status;
  if (File < 0 || fstat(File, &Status) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  const auto Size = static_cast<std::size_t>(Status.st_size);
  const std::unique_ptr<char[]> Block(new char[Size + 1]);
  std::size_t Got = 0;
  while (Got < Size) {
    const ssize_t Now = read(File, Block.get() + Got, Size - Got);
    if (Now <= 0) break;
    Got += static_cast<std::size_t>(Now);
  }
  close(File);
  // A read that stopped short leaves pages untouched; the floor is the whole block in memory.
  const long Page = sysconf(_SC_PAGESIZE);
  unsigned Sum = 0;
  for (std::size_t At = 0; At < Size; At += static_cast<std::size_t>(Page))
    Sum += static_cast<unsigned char>(*static_cast<volatile char*>(Block.get() + At));
  std::printf("%zu %u\n", Got, Sum & 1);
  return Got == Size ? 0 : 1;
}
