/*
 * Starts a child with its stdout on a pipe and its stderr appended to a log, reads everything it
 * prints, then waits for it. The time runs from just before the spawn until the child is reaped.
 * Reading to end of file before waitpid matters: a child blocked on a full pipe would otherwise
 * never exit. TSpawned::Values afterwards parses the captured text as "key value" lines.
 */
#include "bench/Spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <sstream>

extern char** environ;

std::multimap<std::string, std::string> TSpawned::Values() const {
  std::multimap<std::string, std::string> Result;
  std::istringstream Lines(Out);
  std::string Line;
  while (std::getline(Lines, Line)) {
    // Splits at the first space only, so "rows 42 x" gives key "rows" and value "42 x"; a line
    // with no space is dropped.
    const std::size_t Space = Line.find(' ');
    if (Space == std::string::npos) continue;
    Result.emplace(Line.substr(0, Space), Line.substr(Space + 1));
  }
  return Result;
}

TSpawned Spawn(const std::vector<std::string>& Args, const std::string& ErrorLog) {
  TSpawned Result;
  int Pipe[2];
  if (pipe(Pipe) != 0) return Result;
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  // The child gets the write end as its stdout and closes both original pipe descriptors.
  posix_spawn_file_actions_adddup2(&Actions, Pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&Actions, Pipe[0]);
  posix_spawn_file_actions_addclose(&Actions, Pipe[1]);
  posix_spawn_file_actions_addopen(&Actions, STDERR_FILENO, ErrorLog.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0644);
  std::vector<char*> Argv;
  for (const std::string& Arg : Args)
    Argv.push_back(const_cast<char*>(Arg.c_str()));
  Argv.push_back(nullptr);

  const auto Start = std::chrono::steady_clock::now();
  pid_t Child = -1;
  const int Failed = posix_spawnp(&Child, Argv[0], &Actions, nullptr, Argv.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  // The parent closes its write end so that read reports end of file once the child exits;
  // otherwise the loop would block forever.
  close(Pipe[1]);
  if (Failed == 0) {
    char Buffer[65536];
    for (;;) {
      const ssize_t Got = read(Pipe[0], Buffer, sizeof Buffer);
      if (Got > 0) {
        Result.Out.append(Buffer, static_cast<std::size_t>(Got));
      } else if (Got == 0 || errno != EINTR) {
        break;
      }
    }
    int Status = 0;
    while (waitpid(Child, &Status, 0) < 0 && errno == EINTR) {
    }
    Result.Seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    // Status stays -1 unless the child exited normally, and Seconds stays 0 when the spawn failed.
    if (WIFEXITED(Status)) Result.Status = WEXITSTATUS(Status);
  }
  close(Pipe[0]);
  return Result;
}
