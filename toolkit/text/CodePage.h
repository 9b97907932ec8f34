#pragma once

#include <cstddef>

#include "toolkit/text/FileAccess.h"
#include "toolkit/text/TextBuffer.h"

// Legacy 8-bit text: the single-byte code pages of Windows (1250-1258, 874) and its double-byte
// ones (932, 936, 949, 950), in which a lead byte and the byte after it make one character.

// The code page text without a byte-order mark is in when it is not UTF-8: the system's ANSI
// code page on Windows (65001 where the system is set to UTF-8); elsewhere, where there is no
// such thing, Windows-1252.
unsigned AnsiCodePage() noexcept;

// The file's bytes, in code page CodePage, as UTF-8 text, decoded by the system on Windows, on
// several threads when they are many. No byte is lost: a lead byte without a second byte of its
// code page after it becomes U+FFFD, and the byte after it is read on its own. Outside Windows
// every code page is read as Windows-1252. A code page of one byte a character is decoded
// where the file's bytes are (see Lengthening.h), others into a block of their own, so that at
// most the file and its text are held at once. Throws std::bad_alloc.
TTextBuffer DecodeCodePage(unsigned CodePage, TFileBytes File);
