#include "submit/BoardAnswer.h"

#include <nlohmann/json.hpp>

#include <charconv>

#include "records/ScoreTable.h"

namespace {

using nlohmann::json;

// The board's JSON, or a discarded value for a body that is none.
json Parsed(const std::string& body) { return json::parse(body, nullptr, false); }

std::uint64_t Whole(const json& j, const char* key) {
  return j.is_object() && j.contains(key) && j[key].is_number_unsigned() ? j[key].get<std::uint64_t>() : 0;
}

std::string Text(const json& j, const char* key) {
  return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string();
}

// Seconds, as the board gives them (an HTTP date is not waited for).
int Seconds(const std::string& header) {
  int v = 0;
  const auto [end, ec] = std::from_chars(header.data(), header.data() + header.size(), v);
  return ec == std::errc() && end == header.data() + header.size() && v > 0 ? v : 0;
}

}  // namespace

TBoardAnswer AnswerOf(const TBoardReply& reply) {
  TBoardAnswer a;
  a.RetryAfter = Seconds(reply.RetryAfter);
  if (reply.Status == 0) {
    a.Reason = reply.Failure.empty() ? "no answer came" : reply.Failure;
    return a;
  }
  const json j = Parsed(reply.Body);
  const std::string said = Text(j, "error");
  if (reply.Status == 200 || reply.Status == 201) {
    const json entry = j.is_object() && j.contains("entry") ? j["entry"] : json();
    a.Place = Whole(entry, "place");
    if (!entry.is_object() || !a.Place) {
      // A proxy's page or another server: not the board's answer.
      a.Reason = "the answer was not the board's (HTTP " + std::to_string(reply.Status) + ")";
      return a;
    }
    a.Kind = TBoardAnswer::Entered;
    a.WeekPlace = Whole(j, "week_place");
    a.Score = entry.contains("score") && entry["score"].is_number_integer() ? entry["score"].get<std::int64_t>() : 0;
    a.Name = Text(entry, "name");
    a.Replay = Text(entry, "replay");
    a.Already = reply.Status == 200;
    return a;
  }
  // Too slow, too many, or the board's own trouble: another time.
  if (reply.Status == 408 || reply.Status == 429 || reply.Status >= 500) {
    a.Reason = "the board answered " + std::to_string(reply.Status) + ": " +
               (said.empty() ? "HTTP " + std::to_string(reply.Status) : said);
    return a;
  }
  // A refusal in the board's own words is its word on this game, and
  // stands; any other (an address that is no board's) is not.
  if (reply.Status >= 400 && !said.empty()) {
    a.Kind = TBoardAnswer::Refused;
    a.Reason = said;
    return a;
  }
  a.Reason = "the answer was not the board's (HTTP " + std::to_string(reply.Status) + ")";
  return a;
}

std::string PlaceOnBoard(const TBoardAnswer& a) {
  std::string text = PlaceText(static_cast<int>(a.Place)) + " on the board";
  if (a.WeekPlace) text += ", " + PlaceText(static_cast<int>(a.WeekPlace)) + " this week";
  return text;
}
