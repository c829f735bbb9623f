// The hints over the window that name the player's keys, made from the
// table of actions (devices/Actions.h) and the keys the player has: a key
// rebound in the settings file shows as bound on the title, in the
// practice choice and in the viewer.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "devices/Settings.h"

// The title's five lines: the moves and the keys around the game above its
// start line; Button1, Button2 and how to fire under it, with where
// auto-fire is set. Escape is named only where it quits: in a browser it is
// the page's. The options key is named with the fire.
constexpr std::size_t TitleHintLines = 5;
std::array<std::string, TitleHintLines> TitleHints(const TSettings& keys, bool escapeQuits,
                                                   const TActionTable& table = GameActions());
// How a held fire button fires, for a player who holds it as most do.
std::string FireHint(const TSettings& keys, const TActionTable& table = GameActions());

// The viewer's keys, a line each ("Space/P pause", ". step", "↓/↑ speed");
// without jumps, back, on and to the start are left out; Escape goes back
// to the title, or ends the program that came for the replay.
std::vector<std::string> ViewerHints(const TSettings& keys, bool jumps, bool backOnEscape,
                                     const TActionTable& table = GameActions());

// The best scores' keys at the foot of their table: "Tab 1-0 choose  R watch".
std::string TableHint(const TSettings& keys, const TActionTable& table = GameActions());

// Two actions' keys as one hint: "↑↓" where both are arrows, else "W/S".
std::string PairHint(const TActionKeys& a, const TActionKeys& b);

// The keys of an action as a line: up to most keys, then its pad buttons
// ("Z, Space, pad button 1").
std::string KeyList(const TActionKeys& keys, std::size_t most);
