// The files under assets/data, carried inside the program. The table is
// generated at build time from the files themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

struct TEmbeddedFile {
  const char* Path;  // relative to assets/data, such as "images1/01.png"
  const std::uint8_t* Data;
  std::size_t Size;
};

extern const TEmbeddedFile EmbeddedFiles[];
extern const std::size_t EmbeddedFileCount;

// The file's bytes; throws std::runtime_error when it is not carried.
std::span<const std::uint8_t> EmbeddedFile(const char* path);
