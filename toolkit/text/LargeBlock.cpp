// One of the places that talk to the operating system: large allocations.

#include "toolkit/text/LargeBlock.h"

#include <algorithm>
#include <cstdlib>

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

#include "toolkit/text/LeasedFile.h"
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
#if !defined(_WIN32)
  if (Lease >= 0) {
    TLeasedFiles::Release(Data, Bytes, Lease);
    return;
  }
#endif
  std::free(Data);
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

#else

TLargeBlock::TLargeBlock(std::size_t Size) : Bytes(Size) {
  if (Size == 0) return;
  void* Mapped = mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (Mapped == MAP_FAILED) throw std::bad_alloc();
  Data = Mapped;
#if defined(MADV_HUGEPAGE)
  if (Size >= HugePage) madvise(Data, Size, MADV_HUGEPAGE);
#endif
}
TLargeBlock::~TLargeBlock() {
  if (Lease >= 0)
    TLeasedFiles::Release(Data, Bytes, Lease);
  else if (Data)
    munmap(Data, Bytes);
}

#endif
