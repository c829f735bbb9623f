#include "overlays/Hints.h"

#include <algorithm>

namespace {

bool IsSign(const std::string& key) { return key.size() == 3 && static_cast<unsigned char>(key[0]) == 0xE2; }

std::string KeyName(const TKeyChord& k) {
  TActionKeys one;
  one.Keys.push_back(k);
  return FirstKeyName(one);
}

}  // namespace

std::string KeyList(const TActionKeys& keys, std::size_t most) {
  std::string s;
  const auto add = [&s](const std::string& name) {
    if (!s.empty()) s += ", ";
    s += name;
  };
  for (std::size_t n = 0; n < keys.Keys.size() && n < most; ++n) add(KeyName(keys.Keys[n]));
  for (int b : keys.Buttons) add("pad button " + std::to_string(b));
  return s.empty() ? "no key" : s;
}

std::string PairHint(const TActionKeys& a, const TActionKeys& b) {
  const std::string x = ShownKey(a), y = ShownKey(b);
  return IsSign(x) && IsSign(y) ? x + y : x + "/" + y;
}

std::string FireHint(const TSettings& keys, const TActionTable& table) {
  const std::string options = RowOf(table, TAction::Options).Hint + std::string(": ") + ShownKey(keys[TAction::Options]);
  // Held, the design's ship fires a volley each 31 frames: twice a second.
  if (keys.AutoFire == 0) return "fire: tap it, or hold it with auto-fire on (" + options + ")";
  return "fire: hold it, auto-fire " + std::to_string(keys.AutoFire) + " a second (" + options + ")";
}

std::array<std::string, TitleHintLines> TitleHints(const TSettings& keys, bool escapeQuits,
                                                   const TActionTable& table) {
  std::vector<const TActionRow*> moves, buttons, around;
  for (const TActionRow& row : table) {
    if (row.When == TWhen::Game) (row.Action <= TAction::Right ? moves : buttons).push_back(&row);
    // The options key goes with the fire, which it sets.
    if (row.When == TWhen::Always && row.Action != TAction::Options && (row.Action != TAction::Escape || escapeQuits))
      around.push_back(&row);
  }
  // The moves by the first and the second key of each direction: "K J H L,
  // Up Down Left Right" for the game's own keys.
  std::string move;
  for (std::size_t n = 0; n < 2; ++n) {
    std::string group;
    for (const TActionRow* row : moves) {
      if (keys[row->Action].Keys.size() <= n) {
        group.clear();
        break;
      }
      if (!group.empty()) group += ' ';
      group += KeyName(keys[row->Action].Keys[n]);
    }
    if (!group.empty()) move += group + ", ";
  }
  std::array<std::string, TitleHintLines> lines;
  lines[0] = std::string(moves.empty() ? "move" : moves[0]->Hint) + ": " + move + "stick, d-pad";
  for (const TActionRow* row : around)
    lines[1] += (lines[1].empty() ? "" : "   ") + std::string(row->Hint) + ": " + ShownKey(keys[row->Action]);
  // The game's own names for its buttons, as its title says them.
  for (std::size_t n = 0; n < buttons.size() && n < 2; ++n)
    lines[2 + n] = "Button" + std::to_string(n + 1) + ": " + KeyList(keys[buttons[n]->Action], 2) + " (" +
                   buttons[n]->Hint + ")";
  lines[4] = FireHint(keys, table);
  return lines;
}

std::vector<std::string> ViewerHints(const TSettings& keys, bool jumps, bool backOnEscape, const TActionTable& table) {
  // The viewer's own keys in the table's order, the pause with them, and
  // Escape last.
  std::vector<const TActionRow*> rows;
  for (const TActionRow& row : table)
    if (row.When == TWhen::Watch &&
        (jumps || (row.Action != TAction::JumpBack && row.Action != TAction::JumpOn && row.Action != TAction::ToStart)))
      rows.push_back(&row);
  rows.push_back(&RowOf(table, TAction::Pause));
  rows.push_back(&RowOf(table, TAction::Escape));
  // Each hint once, with the keys of every row that has it.
  std::vector<std::pair<std::string, std::string>> hints;
  for (const TActionRow* row : rows) {
    std::string hint = *row->WatchHint ? row->WatchHint : row->Hint;
    if (row->Action == TAction::Escape && !backOnEscape) hint = row->Hint;
    const std::string key = ShownKey(keys[row->Action]);
    if (key.empty()) continue;
    auto it = std::find_if(hints.begin(), hints.end(), [&](const auto& h) { return h.second == hint; });
    if (it == hints.end()) hints.push_back({key, hint});
    else it->first += "/" + key;
  }
  std::vector<std::string> lines;
  for (const auto& [key, hint] : hints) lines.push_back(key + " " + hint);
  return lines;
}

std::string TableHint(const TSettings& keys, const TActionTable& table) {
  const TActionRow& next = RowOf(table, TAction::NextEntry);
  const TActionRow& watch = RowOf(table, TAction::WatchEntry);
  return ShownKey(keys[TAction::NextEntry]) + " " + ShownKey(keys[TAction::Entry1]) + "-" +
         ShownKey(keys[TAction::Entry10]) + " " + next.Hint + "  " + ShownKey(keys[TAction::WatchEntry]) + " " +
         watch.Hint;
}
