// Trace lines: one JSON object per game frame with the state that matters.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class TForm1;
class TSprite;

class TTraceWriter {
 public:
  TTraceWriter(std::FILE* out, bool withSprites) : out(out), withSprites(withSprites) {}
  void WriteFrame(const TForm1& form, std::uint64_t frame, const std::vector<std::string>& sounds);

 private:
  std::FILE* out;
  bool withSprites;
  std::string line;
};

// The JSON line of one frame, without its newline.
std::string TraceLine(const TForm1& form, std::uint64_t frame, const std::vector<std::string>& sounds,
                      bool withSprites);
