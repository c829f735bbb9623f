// A number of game frames (16 ms each) as a player reads the time they
// take: minutes and seconds, "1:35", or with the minutes in two digits
// ("01:35") where such times stand in a column.
#pragma once

#include <cstdint>
#include <string>

std::string MinutesSeconds(std::uint64_t frames, bool twoDigitMinutes = false);
