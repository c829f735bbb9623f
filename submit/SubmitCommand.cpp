#include "submit/SubmitCommand.h"

#include <cstdio>
#include <filesystem>

#include "devices/Platform.h"
#include "submit/BoardAnswer.h"

namespace {

// Larger than any replay: read no further.
constexpr std::uintmax_t FileMost = 64u << 20;

int Fail(int status, const std::string& line) {
  std::fprintf(stderr, "zephra: %s\n", line.c_str());
  return status;
}

}  // namespace

int SubmitReplay(const std::string& file, const std::string& name, const TSettings& settings,
                 const std::string& settingsWhere, const std::function<TBoardReply(const TBoardPost&)>& send) {
  const std::string where = settingsWhere.empty() ? "the settings" : settingsWhere;
  if (settings.Board.empty()) return Fail(2, "no board to send to: 'board = https://...' in " + where + " names one");
  TBoardPost post;
  post.Board = settings.Board;
  post.Name = name.empty() ? settings.Name : name;
  if (post.Name.empty()) return Fail(2, "no name to send the game under: --name NAME, or 'name = ...' in " + where);
  std::error_code ec;
  const auto size = std::filesystem::file_size(PathOf(file), ec);
  if (!ec && size > FileMost) return Fail(2, file + ": larger than any replay (over 64 MB); not sent");
  std::string error;
  if (!ReadWholeFile(file, post.Replay, error)) return Fail(2, file + ": cannot be read (" + error + ")");
  post.FileName = Utf8Of(PathOf(file).filename());
  const TBoardAnswer a = AnswerOf(send(post));
  switch (a.Kind) {
    case TBoardAnswer::Entered:
      std::printf("%s: %s (%s, score %lld)%s\n", file.c_str(), PlaceOnBoard(a).c_str(), a.Name.c_str(),
                  static_cast<long long>(a.Score), a.Already ? "; it was there already" : "");
      return 0;
    case TBoardAnswer::Refused: return Fail(1, file + ": refused by the board: " + a.Reason);
    case TBoardAnswer::Later: break;
  }
  return Fail(1, file + ": not sent to " + post.Board + " (" + a.Reason + ")");
}
