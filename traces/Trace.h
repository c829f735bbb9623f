// Trace lines: one JSON object per game frame with the state that matters.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class TForm1;
class TSprite;

// The file a run's trace goes to: standard output for "-", none for "".
// Flushed, and closed if it was opened, with the object.
class TTraceFile {
 public:
  // Throws std::runtime_error when the file cannot be written.
  explicit TTraceFile(const std::string& path);
  ~TTraceFile();
  TTraceFile(const TTraceFile&) = delete;
  TTraceFile& operator=(const TTraceFile&) = delete;
  std::FILE* Get() const { return f; }

 private:
  std::FILE* f = nullptr;
  bool own = false;
};

// Writes nothing without a file.
class TTraceWriter {
 public:
  TTraceWriter(std::FILE* out, bool withSprites) : out(out), withSprites(withSprites) {}
  void WriteFrame(const TForm1& form, std::uint64_t frame, const std::vector<std::string>& sounds);
  bool FlushEachFrame = false;

 private:
  std::FILE* out;
  bool withSprites;
  std::string line;
};

// The JSON line of one frame, without its newline.
std::string TraceLine(const TForm1& form, std::uint64_t frame, const std::vector<std::string>& sounds,
                      bool withSprites);
