#pragma once

#include <cstddef>

// Throws std::bad_alloc unless Bytes of memory could be had now. Qt's own code does not survive
// running out of memory: asking for the room it will need before handing it work turns running
// out into an error that changes nothing.
void EnsureRoom(std::size_t Bytes);
