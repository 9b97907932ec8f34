#include "toolkit/text/Room.h"

#include <new>

void EnsureRoom(std::size_t Bytes) {
  // The block escapes through a volatile, so that the compiler cannot drop it as unused.
  static void* volatile Probe;
  Probe = ::operator new(Bytes);
  ::operator delete(Probe);
}
