#pragma once

#include <cstddef>
#include <new>
#include <utility>

// One large, uninitialised block of memory. Big loads spend most of their time faulting in
// fresh pages, so the platform layer backs these blocks with huge pages where it can, and
// pages of the block that are never written cost no memory. A block may instead show a file
// in place, read-only (see LeasedFile.h).
class TLargeBlock {
 public:
  TLargeBlock() = default;
  // Throws std::bad_alloc when the block cannot be had.
  explicit TLargeBlock(std::size_t Bytes);
  TLargeBlock(TLargeBlock&& Other) noexcept
      : Data(std::exchange(Other.Data, nullptr)),
        Bytes(std::exchange(Other.Bytes, 0)),
        Lease(std::exchange(Other.Lease, -1)) {}
  TLargeBlock& operator=(TLargeBlock&& Other) noexcept {
    TLargeBlock Old(std::move(*this));
    Data = std::exchange(Other.Data, nullptr);
    Bytes = std::exchange(Other.Bytes, 0);
    Lease = std::exchange(Other.Lease, -1);
    return *this;
  }
  ~TLargeBlock();

  void* Get() const noexcept { return Data; }
  std::size_t Size() const noexcept { return Bytes; }
  // Whether the block shows a file, and so must not be written.
  bool ShowsFile() const noexcept { return Lease >= 0; }

 private:
  friend class TLeasedFiles;
  TLargeBlock(void* Mapped, std::size_t Size, int Descriptor) noexcept
      : Data(Mapped), Bytes(Size), Lease(Descriptor) {}

  void* Data = nullptr;
  std::size_t Bytes = 0;
  int Lease = -1;  // the descriptor that holds a shown file still
};
