// One of the places that talk to the operating system: large allocations.

#include "toolkit/text/LargeBlock.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define ZELK_PLAIN_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELK_PLAIN_HEAP 1
#endif
#endif

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

// Unused where blocks come from the heap, which clang would warn of.
[[maybe_unused]] constexpr std::size_t HugePage = std::size_t{2} << 20;

}  // namespace

// Blocks are heap blocks under AddressSanitizer, so that it watches their bounds.
#if defined(ZELK_PLAIN_HEAP)

TLargeBlock::TLargeBlock(std::size_t Size)
    : Data(std::malloc(std::max<std::size_t>(Size, 1))), Bytes(Size) {
  if (!Data) throw std::bad_alloc();
}
TLargeBlock::~TLargeBlock() {
  std::free(Data);
}
void TLargeBlock::Grow(std::size_t Size) {
  if (Size <= Bytes) return;
  void* Moved = std::realloc(Data, Size);
  if (!Moved) throw std::bad_alloc();
  Data = Moved;
  Bytes = Size;
}

#elif defined(_WIN32)

TLargeBlock::TLargeBlock(std::size_t Size)
    : Data(VirtualAlloc(nullptr, std::max<std::size_t>(Size, 1), MEM_RESERVE | MEM_COMMIT,
                        PAGE_READWRITE)),
      Bytes(Size) {
  if (!Data) throw std::bad_alloc();
}
TLargeBlock::~TLargeBlock() {
  if (Data) VirtualFree(Data, 0, MEM_RELEASE);
}
// The system cannot move pages to a larger block here: the content is copied.
void TLargeBlock::Grow(std::size_t Size) {
  if (Size <= Bytes) return;
  TLargeBlock Larger(Size);
  if (Data) std::memcpy(Larger.Data, Data, Bytes);
  *this = std::move(Larger);
}

#else

TLargeBlock::TLargeBlock(std::size_t Size) : Bytes(Size) {
  if (Size == 0) return;
  if (Size < HugePage) {
    void* Mapped = mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (Mapped == MAP_FAILED) throw std::bad_alloc();
    Data = Mapped;
    return;
  }
  // The system backs only whole, aligned huge pages with huge pages: the block starts on one.
  // Clearing a fresh huge page costs a fraction of clearing its 512 small pages one fault at
  // a time, and the readers that first touch the block do so on every core.
  if (Size > SIZE_MAX - HugePage) throw std::bad_alloc();
  const std::size_t Reserved = Size + HugePage;
  void* Mapped =
      mmap(nullptr, Reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (Mapped == MAP_FAILED) throw std::bad_alloc();
  const auto Start = reinterpret_cast<std::uintptr_t>(Mapped);
  const std::uintptr_t Aligned = (Start + HugePage - 1) & ~(std::uintptr_t{HugePage} - 1);
  if (Aligned > Start) munmap(Mapped, Aligned - Start);
  const auto Page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t Kept = (Size + Page - 1) / Page * Page;
  const std::size_t Tail = Reserved - (Aligned - Start) - Kept;
  char* const BlockStart = static_cast<char*>(Mapped) + (Aligned - Start);
  if (Tail > 0) munmap(BlockStart + Kept, Tail);
  Data = BlockStart;
#if defined(MADV_HUGEPAGE)
  madvise(Data, Size, MADV_HUGEPAGE);
#endif
}
TLargeBlock::~TLargeBlock() {
  if (Data) munmap(Data, Bytes);
}
// The system moves the pages, not their content, when it cannot extend the mapping where it is.
void TLargeBlock::Grow(std::size_t Size) {
  if (Size <= Bytes) return;
  if (!Data) {
    *this = TLargeBlock(Size);
    return;
  }
  // mremap() is the system's interface, variadic for the address MREMAP_FIXED would take.
  void* Moved =
      mremap(Data, Bytes, Size, MREMAP_MAYMOVE);  // NOLINT(cppcoreguidelines-pro-type-vararg)
  if (Moved == MAP_FAILED) throw std::bad_alloc();
  Data = Moved;
  Bytes = Size;
#if defined(MADV_HUGEPAGE)
  if (Size >= HugePage) madvise(Data, Size, MADV_HUGEPAGE);
#endif
}

#endif
