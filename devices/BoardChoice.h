// What a player chooses to send to a board of best games (zephra-board): its
// address and the name their games go under, as the settings file gives
// them (`board = https://...`, `name = ...`). The board checks names by the
// same rule, so a name the game takes is one the board takes.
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

// A board's address: https://HOST[:PORT][/PATH], or http:// to this machine
// only (localhost, 127.x.x.x, [::1]), so that a player's name never crosses
// a network in the clear. No user, query or fragment. Returns the address
// ending with one '/', the host in lower case; none with why set.
std::optional<std::string> CheckBoardAddress(const std::string& text, std::string& why);

// The next code point of UTF-8 text from i, moving i past it; none for bytes
// that are no valid UTF-8 (overlong forms, surrogates, past U+10FFFF).
std::optional<char32_t> NextCodePoint(const std::string& s, std::size_t& i);
void AppendUtf8(std::string& out, char32_t cp);
