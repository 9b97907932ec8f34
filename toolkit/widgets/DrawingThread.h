#pragma once

// Qt's raster engine splits a large fill into parts for the threads of QThreadPool's global
// pool and waits for every part, with no way back if the pool cannot start a thread for one:
// with the address space nearly used up, a repaint would wait forever. Started while there is
// memory, one pool thread that never expires takes every part, and the pool never starts
// another. Throws std::bad_alloc if that thread cannot be started.
void KeepDrawingThreadStarted();
