#pragma once

// The measurements that run inside a fresh process of their own, so that each one's peak
// memory is its own. Each prints "key value" lines on stdout for the parent to read.
//   press:  one press of Fill Grid on the data file beside the executable, with its repaint.
//   read:   the reading of the file into lines (TStringList::LoadFromFile) alone.
//   stages: the command's steps, each timed on its own.
//   view:   a press, then scrolling to the last row and dragging a column border, Repeats times.
int RunChild(int argc, char** argv, const char* Mode, int Repeats);
