#pragma once

#include <cstddef>

#include "toolkit/text/FileAccess.h"
#include "toolkit/text/TextBuffer.h"
#include "toolkit/text/UnitScan.h"

// Bytes a file block must have after its content for DecodeFileText to work in place: room
// for one more UTF-16 unit, and the read-ahead that scans of the text need.
inline constexpr std::size_t DecodeSlack = 2 + UnitScan::ReadAhead;

// Decodes a whole file's bytes by their byte-order mark: EF BB BF as UTF-8, FF FE as UTF-16 LE,
// FE FF as UTF-16 BE (tried in that order; the mark is dropped). Without a mark the bytes are
// UTF-8 when all of them are valid UTF-8, and otherwise in the system's ANSI code page (see
// CodePage.h: Windows-1252 outside Windows). Each byte of an invalid UTF-8 sequence after a mark
// (or without one on a system whose code page is UTF-8), and an odd last byte of UTF-16, become
// U+FFFD; lone UTF-16 surrogates are kept. Reuses the file's block where it can; text that is
// repaired or decoded from a code page is written once into a block of its own, so that at most
// the file and its text are held at once. Throws std::bad_alloc.
TTextBuffer DecodeFileText(TFileBytes File);
