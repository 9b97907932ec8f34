#pragma once

// Large files shown in place rather than copied (Linux and other systems with file leases).

#if !defined(_WIN32)

#include <cstddef>
#include <optional>

#include "toolkit/text/FileAccess.h"

class TLeasedFiles {
 public:
  // Files smaller than this are read: a copy of them costs little.
  static constexpr std::size_t MapFrom = std::size_t{16} << 20;

  // The whole of the open regular file Descriptor, mapped read-only and followed by Slack
  // zero bytes, held unchanged under a read lease for as long as the block lives; nothing
  // when the file is smaller than MapFrom or cannot be held so (another program has it open
  // for writing, or the file system or the user's rights allow no lease). Keeps a descriptor
  // of its own; throws nothing.
  static std::optional<TFileBytes> Map(int Descriptor, std::size_t Slack) noexcept;
  // Unmaps a block that Map made and gives up its lease.
  static void Release(void* Data, std::size_t Bytes, int Descriptor) noexcept;
};

#endif
