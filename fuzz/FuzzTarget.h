// What the script fuzzers share: their input read as lines, one game scene
// kept for the whole run, and how a broken rule is reported.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "testkit/HeadlessGame.h"

// Prints what broke with the input's detail, and stops the run there.
[[noreturn]] inline void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: [%s]\n", what, detail.c_str());
  std::abort();
}

// The scene is costly to build, so every input reuses the first one.
inline THeadlessGame& Scene() {
  static THeadlessGame scene;
  return scene;
}

// The input split at each newline; a last line without one is kept too.
inline std::vector<std::string> Lines(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += static_cast<char>(data[i]);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}
