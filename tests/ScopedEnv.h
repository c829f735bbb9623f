// An environment variable set for a test's scope and put back after it.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

class TScopedEnv {
 public:
  // Sets name to value, or unsets it for std::nullopt.
  TScopedEnv(const char* name, const std::optional<std::string>& value) : name(name) {
    if (const char* v = std::getenv(name)) old = v;
    Set(value);
  }
  ~TScopedEnv() { Set(old); }
  TScopedEnv(const TScopedEnv&) = delete;
  TScopedEnv& operator=(const TScopedEnv&) = delete;

  void Set(const std::optional<std::string>& value) {
#ifdef _WIN32
    _putenv_s(name, value ? value->c_str() : "");  // empty unsets it there
#else
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
#endif
  }

 private:
  const char* name;
  std::optional<std::string> old;
};
