// The times of the player's records. Kept games are named, and the best
// scores dated, in UTC, so that they sort by time across any change of the
// clock (summer time, a trip to another zone); the names and dates of older
// versions, in local time without an offset, still read, as the local time
// they were.
#pragma once

#include <ctime>
#include <optional>
#include <string>

// A kept game's name from its start: "2027-01-02T163712Z" (no colons, which
// Windows does not take in a file name).
std::string UtcStem(std::time_t t);
// A game's date in the table of best scores: "2027-01-02T16:37:12Z".
std::string UtcWhen(std::time_t t);

// The time a stem names: "2027-01-02T163712Z", or an older version's local
// "2026-12-14_193012". None for anything else.
std::optional<std::time_t> StemTime(const std::string& stem);
// The time a table's date names: "2027-01-02T16:37:12Z", or an older
// version's local "2026-12-14 19:30:12". None for anything else.
std::optional<std::time_t> WhenTime(const std::string& when);

// The local time t in strftime's format, as the player reads dates.
std::string LocalTime(const char* format, std::time_t t);
