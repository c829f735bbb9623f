// This test program run again as a child, on one test of its own (a filter
// names it), with variables of its own in its environment: for what needs
// several programs at once.
#pragma once

#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

struct TChild {
  long long Handle = -1;  // the process (its id, or on Windows its handle)
};

// Starts the child with the one argument filter; its standard output and
// error go to output (where the system lets them be sent elsewhere).
inline TChild SpawnSelf(const std::string& filter, const std::vector<std::pair<std::string, std::string>>& env,
                        const std::string& output) {
  TChild child;
#ifdef _WIN32
  (void)output;
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  for (const auto& [name, value] : env) _putenv_s(name.c_str(), value.c_str());
  const std::string quoted = "\"" + filter + "\"";
  child.Handle = _spawnl(_P_NOWAIT, self, self, quoted.c_str(), nullptr);
  for (const auto& e : env) _putenv_s(e.first.c_str(), "");
#else
  std::vector<std::string> vars;
  for (char** e = environ; *e; ++e) vars.push_back(*e);
  for (const auto& [name, value] : env) vars.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe", arg = filter;
  char* argv[] = {self.data(), arg.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  if (posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data()) == 0) child.Handle = pid;
  posix_spawn_file_actions_destroy(&actions);
#endif
  return child;
}

// Its exit status once it has ended; -1 when it could not be started or
// did not end by itself.
inline int WaitFor(const TChild& child) {
  if (child.Handle < 0) return -1;
#ifdef _WIN32
  int status = -1;
  return _cwait(&status, static_cast<intptr_t>(child.Handle), 0) == -1 ? -1 : status;
#else
  int status = 0;
  if (waitpid(static_cast<pid_t>(child.Handle), &status, 0) < 0 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
#endif
}
