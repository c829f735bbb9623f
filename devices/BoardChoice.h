// What a player chooses to send to a board of best games (zephra-board): its
// address and the name their games go under, as the settings file gives
// them (`board = https://...`, `name = ...`). The board checks names by the
// same rule, so a name the game takes is one the board takes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

// The name is the player's (devices/PlayerName.h): CleanName, NameMost.
#include "devices/PlayerName.h"

// A board's address: https://HOST[:PORT][/PATH], or http:// to this machine
// only (localhost, 127.x.x.x, [::1]), so that a player's name never crosses
// a network in the clear. No user, query or fragment. Returns the address
// ending with one '/', the host in lower case; none with why set.
std::optional<std::string> CheckBoardAddress(const std::string& text, std::string& why);
