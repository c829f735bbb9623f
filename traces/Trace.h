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
  const std::string& Path() const { return path; }

 private:
  std::FILE* f = nullptr;
  bool own = false;
  std::string path;
};

// Writes nothing without a file. A trace is what runs on other systems are
// compared by: one that could not be written whole (a full or vanished
// disk) is an error, never a short trace that looks whole.
class TTraceWriter {
 public:
  explicit TTraceWriter(const TTraceFile& file, bool withSprites)
      : out(file.Get()), name(file.Path()), withSprites(withSprites) {}
  void WriteFrame(const TForm1& form, std::uint64_t frame, const std::vector<std::string>& sounds);
  bool FlushEachFrame = false;
  // A write failed: nothing more is written.
  bool Failed() const { return !error.empty(); }
  // Flushes what is written; false, with "FILE: cannot be written: why",
  // when that or an earlier write failed.
  bool Close(std::string& why);

 private:
  void Fault();

  std::FILE* out;
  std::string name;
  bool withSprites;
  std::string line;
  std::string error;
};

// The JSON line of one frame, without its newline.
std::string TraceLine(const TForm1& form, std::uint64_t frame, const std::vector<std::string>& sounds,
                      bool withSprites);
