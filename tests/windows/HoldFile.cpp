// Holds a file open as another program would, until its standard input ends:
//   zelk_hold_file read|write <path>
// Prints "held" once the file is open. Exit code 0, or 1 when the file cannot be opened.
#include <windows.h>

#include <shellapi.h>
#include <cstdio>
#include <cwchar>

int main() {
  int Count = 0;
  wchar_t** Args = CommandLineToArgvW(GetCommandLineW(), &Count);
  if (!Args || Count != 3) {
    std::fprintf(stderr, "usage: zelk_hold_file read|write <path>\n");
    return 1;
  }
  // A writer that lets everyone else read and write still keeps out a reader that shares
  // reading only; a reader that shares reading keeps out nobody who only reads.
  const bool Writes = std::wcscmp(Args[1], L"write") == 0;
  const HANDLE File = CreateFileW(Args[2], Writes ? GENERIC_WRITE : GENERIC_READ,
                                  Writes ? FILE_SHARE_READ | FILE_SHARE_WRITE : FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (File == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "cannot open the file: error %lu\n", GetLastError());
    return 1;
  }
  std::printf("held\n");
  std::fflush(stdout);
  char Buffer[64];
  while (std::fread(Buffer, 1, sizeof Buffer, stdin) > 0) {
  }
  CloseHandle(File);
  LocalFree(Args);
  return 0;
}
