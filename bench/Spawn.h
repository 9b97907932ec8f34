#pragma once

#include <map>
#include <string>
#include <vector>

// A finished child process: its exit status, what it printed on stdout and how long it took
// from start to exit.
struct TSpawned {
  int Status = -1;  // exit code, or -1 when it could not start or died of a signal
  std::string Out;
  double Seconds = 0;

  // Its stdout read as "key value" lines; a key that repeats gives several values.
  std::multimap<std::string, std::string> Values() const;
};

// Runs Args[0] (looked up in PATH when it has no slash) with Args, stdout captured and stderr
// appended to ErrorLog, and waits for it.
TSpawned Spawn(const std::vector<std::string>& Args, const std::string& ErrorLog);
