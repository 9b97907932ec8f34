#pragma once

// Running out of memory for real: a process caps its own address space just above what it
// uses, so that its next allocations of more than the room left fail. AddressSanitizer maps
// terabytes of shadow memory, so that no such cap can make one allocation fail: its builds
// define ZELK_ADDRESS_SANITIZER, and tests that cap the address space skip there.

#if defined(__SANITIZE_ADDRESS__)
#define ZELK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELK_ADDRESS_SANITIZER 1
#endif
#endif

#include <sys/resource.h>

#include <cstddef>
#include <fstream>
#include <string>

namespace AddressSpace {

// The address space the process uses now, in bytes.
inline std::size_t InUse() {
  std::ifstream Status("/proc/self/status");
  std::string Key;
  while (Status >> Key) {
    if (Key == "VmSize:") {
      std::size_t Kilobytes = 0;
      Status >> Kilobytes;
      return Kilobytes * 1024;
    }
    Status.ignore(1 << 12, '\n');
  }
  return 0;
}

// Caps the process's address space at Bytes (RLIM_INFINITY lifts the cap).
inline void Limit(rlim_t Bytes) {
  const rlimit Cap{Bytes, RLIM_INFINITY};
  setrlimit(RLIMIT_AS, &Cap);
}

}  // namespace AddressSpace
