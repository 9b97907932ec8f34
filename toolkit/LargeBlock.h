#pragma once

#include <cstddef>
#include <new>
#include <utility>

// One large, uninitialised block of memory. Big loads spend most of their time faulting in
// fresh pages, so the platform layer backs these blocks with huge pages where it can, and
// pages of the block that are never written cost no memory.
class TLargeBlock {
 public:
  TLargeBlock() = default;
  // Throws std::bad_alloc when the block cannot be had.
  explicit TLargeBlock(std::size_t Bytes);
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

 private:
  void* Data = nullptr;
  std::size_t Bytes = 0;
};

// A fixed-capacity array of trivially copyable T in a large block. The capacity is an upper
// bound chosen up front, so the array never moves while it is filled.
template <typename T>
class TLargeArray {
 public:
  TLargeArray() = default;
  // Throws std::bad_alloc when Capacity elements cannot be had.
  explicit TLargeArray(std::size_t Capacity) : Block(Bytes(Capacity)), Limit(Capacity) {}
  TLargeArray(TLargeArray&& Other) noexcept
      : Block(std::move(Other.Block)),
        Limit(std::exchange(Other.Limit, 0)),
        Count(std::exchange(Other.Count, 0)) {}
  TLargeArray& operator=(TLargeArray&& Other) noexcept {
    Block = std::move(Other.Block);
    Limit = std::exchange(Other.Limit, 0);
    Count = std::exchange(Other.Count, 0);
    return *this;
  }

  void PushBack(T Value) noexcept { Data()[Count++] = Value; }
  std::size_t Size() const noexcept { return Count; }
  std::size_t Capacity() const noexcept { return Limit; }
  T* Data() noexcept { return static_cast<T*>(Block.Get()); }
  const T* Data() const noexcept { return static_cast<const T*>(Block.Get()); }
  const T& operator[](std::size_t Index) const noexcept { return Data()[Index]; }
  T& operator[](std::size_t Index) noexcept { return Data()[Index]; }

 private:
  static std::size_t Bytes(std::size_t Capacity);
  TLargeBlock Block;
  std::size_t Limit = 0;
  std::size_t Count = 0;
};

template <typename T>
std::size_t TLargeArray<T>::Bytes(std::size_t Capacity) {
  if (Capacity > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
  return Capacity * sizeof(T);
}
