// What a request to the board carries, read and checked: the player's name,
// the table's period and page; and the small pieces of text the answers are
// made of. Free of the HTTP library, so that the fuzzers reach them alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The player's name (CleanName) is checked by the rule the game checks its
// settings by.
#include "devices/BoardChoice.h"

enum class TPeriod { All, Week };
// "all" or "week"; empty is all.
std::optional<TPeriod> ParsePeriod(const std::string& text);
const char* PeriodName(TPeriod period);

// A page of the table from 1; empty is 1. Pages past PageMost are refused.
constexpr std::uint64_t PageMost = 100000;
std::optional<std::uint64_t> ParsePage(const std::string& text);

// A replay's id in a path: 1 and more.
std::optional<std::int64_t> ParseId(const std::string& text);

// A JSON string, quoted, of valid UTF-8 text (other bytes become U+FFFD).
std::string JsonString(const std::string& text);

// The time t (seconds since 1970) as "YYYY-MM-DDTHH:MM:SSZ".
std::string UtcTime(std::int64_t t);

// What rate limits count by: the address, or for IPv6 its /64 network (what
// one subscriber usually holds). Empty when the text is no address.
std::string RateKey(const std::string& address);
