#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Paths as the system holds them and as the toolkit's text. Windows holds paths as UTF-16,
// which the text holds as it is. Elsewhere a path is bytes that need not be UTF-8 (a folder
// made on another system, a name cut short): each byte that is not part of valid UTF-8 is kept
// in the text as the lone surrogate U+DC80 + (byte - 0x80), which decoded text never holds,
// and turned back into that byte on the way to the system, so that every path opens again
// exactly as the system gave it.

// The text of a path the system gave.
QString PathFromSystem(QByteArrayView Bytes);
// The bytes the system is to be given for Path.
QByteArray PathToSystem(const QString& Path);
// Path as a person is to read it: every byte kept as a lone surrogate shows as U+FFFD.
QString PathToShow(const QString& Path);
