#pragma once

#include <cstddef>
#include <new>
#include <utility>

// One large, uninitialised block of memory of our own. Big loads spend most of their time
// faulting in fresh pages, so the platform layer backs these blocks with huge pages where it
// can, and pages of the block that are never written cost no memory.
class TLargeBlock {
 public:
  TLargeBlock() = default;
  // Throws std::bad_alloc when the block cannot be had.
  explicit TLargeBlock(std::size_t Bytes);
  TLargeBlock(const TLargeBlock&) = delete;
  TLargeBlock& operator=(const TLargeBlock&) = delete;
  TLargeBlock(TLargeBlock&& Other) noexcept
      : Data(std::exchange(Other.Data, nullptr)), Bytes(std::exchange(Other.Bytes, 0)) {}
  TLargeBlock& operator=(TLargeBlock&& Other) noexcept {
    TLargeBlock Old(std::move(*this));
    Data = std::exchange(Other.Data, nullptr);
    Bytes = std::exchange(Other.Bytes, 0);
    return *this;
  }
  ~TLargeBlock();

  void* Get() const noexcept { return Data; }
  std::size_t Size() const noexcept { return Bytes; }
  // Makes the block Bytes long if it is shorter, keeping what it holds; it may move, and pages
  // it held already are not touched again where the system can move them as they are. Throws
  // std::bad_alloc, leaving the block as it was.
  void Grow(std::size_t Bytes);

 private:
  void* Data = nullptr;
  std::size_t Bytes = 0;
};
