// The player's name, as the best scores, the replays, the settings file and
// the board of every player's games keep it; and the few pieces of UTF-8
// that reading and typing one takes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

// Names are 1 to 12 characters (Unicode code points) of printable text:
// spaces at either end dropped, a run of spaces inside made one space.
// Control and invisible characters (format, private use, unassigned
// specials) are refused rather than dropped, so that the name shown is the
// name typed. Returns the name, or none with why set for the player.
constexpr std::size_t NameMost = 12;
std::optional<std::string> CleanName(const std::string& raw, std::string& why);

// The next code point of UTF-8 text from i, moving i past it; none for bytes
// that are no valid UTF-8 (overlong forms, surrogates, past U+10FFFF).
std::optional<char32_t> NextCodePoint(const std::string& s, std::size_t& i);
void AppendUtf8(std::string& out, char32_t cp);
// The code points of valid UTF-8 text.
std::size_t CodePoints(const std::string& s);
// The text without its last code point.
std::string WithoutLast(const std::string& s);
