#include "devices/Actions.h"

#include <algorithm>
#include <stdexcept>

namespace {

using A = TAction;
using W = TWhen;

const TActionTable Table = {
    {A::Up, "up", W::Game, "K, Up, Keypad 8", "move", "Move"},
    {A::Down, "down", W::Game, "J, Down, Keypad 2", "move", "Move"},
    {A::Left, "left", W::Game, "H, Left, Keypad 4", "move", "Move"},
    {A::Right, "right", W::Game, "L, Right, Keypad 6", "move", "Move"},
    {A::Fire, "fire", W::Game, "Z, Space, Button1", "fire, start", "Fire, start"},
    {A::Repair, "repair", W::Game, "X, Enter, Keypad Enter, Button2", "repair, once a game", "Repair the ship (once)"},
    // A pad's Start pauses, as on every console.
    {A::Pause, "pause", W::Always, "P, Pause, Button7", "pause", "Pause and go on"},
    {A::Fullscreen, "fullscreen", W::Always, "F11, Alt+Enter, Alt+Keypad Enter", "full screen",
     "Fullscreen and back"},
    // A key the game leaves free, out of the way of a hand on the others.
    {A::Rotate, "rotate", W::Always, "F10", "turn", "Turn the picture (a monitor on its side)"},
    // On the title and in the pause; a pad's Back (Select, View) beside its
    // Start.
    {A::Options, "options", W::Always, "O, Button5", "options", "Options: sound, keys, auto-fire, picture"},
    {A::Mute, "mute", W::Always, "M", "mute", "Sound off and on"},
    {A::Escape, "", W::Always, "Escape", "quit", "Quit (not in the browser)", false, "back",
     "Back to the title, or quit"},
    {A::WatchPause, "watchpause", W::Watch, "Space", "pause", "Pause and go on"},
    {A::StepFrame, "step", W::Watch, "., Keypad .", "step", "One frame on", true},
    {A::Slower, "slower", W::Watch, "Down, -, Keypad -", "speed", "Slower, faster (1/4x to 8x)"},
    {A::Faster, "faster", W::Watch, "Up, +, =, Keypad +", "speed", "Slower, faster (1/4x to 8x)"},
    {A::JumpBack, "back", W::Watch, "Left, PageUp", "10 s", "10 s back, on", true},
    {A::JumpOn, "on", W::Watch, "Right, PageDown", "10 s", "10 s back, on", true},
    {A::ToStart, "tostart", W::Watch, "Home", "start", "Back to the start"},
    {A::NextEntry, "nextgame", W::Title, "Tab", "choose", "Choose the next, the one before"},
    {A::PreviousEntry, "previousgame", W::Title, "Shift+Tab", "choose", "Choose the next, the one before"},
    {A::Entry1, "game1", W::Title, "1", "choose", "Choose by its place"},
    {static_cast<A>(static_cast<int>(A::Entry1) + 1), "game2", W::Title, "2", "choose", "Choose by its place"},
    {static_cast<A>(static_cast<int>(A::Entry1) + 2), "game3", W::Title, "3", "choose", "Choose by its place"},
    {static_cast<A>(static_cast<int>(A::Entry1) + 3), "game4", W::Title, "4", "choose", "Choose by its place"},
    {static_cast<A>(static_cast<int>(A::Entry1) + 4), "game5", W::Title, "5", "choose", "Choose by its place"},
    {static_cast<A>(static_cast<int>(A::Entry1) + 5), "game6", W::Title, "6", "choose", "Choose by its place"},
    {static_cast<A>(static_cast<int>(A::Entry1) + 6), "game7", W::Title, "7", "choose", "Choose by its place"},
    {static_cast<A>(static_cast<int>(A::Entry1) + 7), "game8", W::Title, "8", "choose", "Choose by its place"},
    {static_cast<A>(static_cast<int>(A::Entry1) + 8), "game9", W::Title, "9", "choose", "Choose by its place"},
    {A::Entry10, "game10", W::Title, "0", "choose", "Choose by its place"},
    {A::WatchEntry, "watchgame", W::Title, "R", "watch", "Watch its replay"},
    {A::Continue, "continue", W::Title, "C, Button4", "continue",
     "After a game over: a practice game from where it was lost"},
};

bool IsButton(const std::string& name) { return name.rfind("Button", 0) == 0; }

bool InKind(const TActionRow& row, TKeysKind kind) {
  switch (kind) {
    case TKeysKind::Play: return row.When == TWhen::Game || row.When == TWhen::Always;
    case TKeysKind::Watch:
      return row.When == TWhen::Watch || row.Action == TAction::Pause || row.Action == TAction::Escape;
    case TKeysKind::Title: return row.When == TWhen::Title;
  }
  return false;
}

std::string Join(const std::vector<std::string>& words, const char* between) {
  std::string s;
  for (const auto& w : words) s += (s.empty() ? "" : between) + w;
  return s;
}

// Rows that each have keys to the same count are told by key: "K J H L, Up
// Down Left Right, Keypad 8 2 4 6" (a name the keys of one column share
// said once); else each row's keys in turn.
std::string MergedKeys(const std::vector<std::vector<std::string>>& rows) {
  if (rows.size() == 1) return Join(rows[0], ", ");
  if (rows.size() == 2) return Join(rows[0], " or ") + ", " + Join(rows[1], " or ");
  std::size_t count = rows[0].size();
  for (const auto& r : rows) count = r.size() == count ? count : 0;
  std::vector<std::string> out;
  if (count == 0) {
    for (const auto& r : rows) out.push_back(Join(r, " or "));
    return Join(out, ", ");
  }
  for (std::size_t k = 0; k < count; ++k) {
    std::vector<std::string> column;
    for (const auto& r : rows) column.push_back(r[k]);
    // A head all the column's names share up to a space: "Keypad 8 2 4 6".
    std::size_t head = column[0].rfind(' ');
    for (const auto& c : column)
      if (head == std::string::npos || c.compare(0, head + 1, column[0], 0, head + 1) != 0) head = std::string::npos;
    if (head != std::string::npos)
      for (std::size_t i = 1; i < column.size(); ++i) column[i] = column[i].substr(head + 1);
    const std::string keys = Join(column, " ");
    out.push_back(keys == "Up Down Left Right" ? "arrow keys" : keys);
  }
  return Join(out, ", ");
}

std::string PadText(const std::vector<int>& buttons, bool moves) {
  std::vector<std::string> words;
  if (moves) words = {"stick", "d-pad"};
  static const char* const Face[] = {"A", "B", "X", "Y", "Back", "Guide", "Start"};
  for (int b : buttons)
    words.push_back("button " + std::to_string(b) + (b >= 1 && b <= 7 ? std::string(" (") + Face[b - 1] + ")" : ""));
  return Join(words, ", ");
}

}  // namespace

const TActionTable& GameActions() { return Table; }

const TActionRow& RowOf(const TActionTable& table, TAction action) {
  for (const TActionRow& row : table)
    if (row.Action == action) return row;
  throw std::logic_error("an action without a row in its table");
}

std::vector<std::string> DefaultKeyNames(const TActionRow& row) {
  std::vector<std::string> names;
  const std::string keys = row.Keys;
  for (std::size_t from = 0; from < keys.size();) {
    std::size_t comma = keys.find(", ", from);
    // A comma is a key too ("Keypad ,"): a separator is followed by a space.
    if (comma == std::string::npos) comma = keys.size();
    names.push_back(keys.substr(from, comma - from));
    from = comma + 2;
  }
  return names;
}

std::vector<TKeyLine> KeyLines(const TActionTable& table, TKeysKind kind, const TKeyNames& names) {
  const auto helpOf = [kind](const TActionRow& row) {
    return std::string(kind == TKeysKind::Watch && *row.WatchHelp ? row.WatchHelp : row.Help);
  };
  // The viewer's own rows first, then those around the game it hears.
  std::vector<const TActionRow*> order;
  for (const TActionRow& row : table)
    if (InKind(row, kind) && (kind != TKeysKind::Watch || row.When == TWhen::Watch)) order.push_back(&row);
  for (const TActionRow& row : table)
    if (InKind(row, kind) && kind == TKeysKind::Watch && row.When != TWhen::Watch) order.push_back(&row);
  std::vector<TKeyLine> lines;
  for (const TActionRow* firstRow : order) {
    const TActionRow& first = *firstRow;
    const std::string help = helpOf(first);
    if (std::any_of(lines.begin(), lines.end(), [&](const TKeyLine& l) { return l.Help == help; })) continue;
    // Every row of the same help, wherever it stands in the table, as one.
    std::vector<std::vector<std::string>> keys;
    std::vector<int> buttons;
    bool moves = false;
    for (const TActionRow* each : order) {
      const TActionRow& row = *each;
      if (helpOf(row) != help) continue;
      std::vector<std::string> own;
      for (const std::string& n : names ? names(row) : DefaultKeyNames(row)) {
        if (IsButton(n)) buttons.push_back(std::stoi(n.substr(6)));
        else own.push_back(n);
      }
      if (!own.empty()) keys.push_back(own);
      moves = moves || row.Action <= TAction::Right;
    }
    if (kind == TKeysKind::Watch) buttons.clear();  // the pad plays no part in watching
    lines.push_back({help, keys.empty() ? "" : MergedKeys(keys), PadText(buttons, moves)});
  }
  return lines;
}

std::string KeysMarkdown(const std::vector<TKeyLine>& lines, TKeysKind kind) {
  const bool pad = kind != TKeysKind::Watch;
  std::string s = kind == TKeysKind::Play    ? "| Action | Keys | Joystick / gamepad |\n|---|---|---|\n"
                  : kind == TKeysKind::Watch ? "| Watching a replay | Keys |\n|---|---|\n"
                                             : "| On the title | Keys | Joystick / gamepad |\n|---|---|---|\n";
  for (const TKeyLine& l : lines) s += "| " + l.Help + " | " + l.Keys + (pad ? " | " + l.Pad : "") + " |\n";
  return s;
}

std::string KeysPlain(const std::vector<TKeyLine>& lines) {
  std::size_t width = 0;
  for (const TKeyLine& l : lines) width = std::max(width, l.Help.size());
  std::string s;
  const std::string indent(width + 5, ' ');
  for (const TKeyLine& l : lines) {
    std::string line = "  " + l.Help + std::string(width - l.Help.size() + 3, ' ') + l.Keys;
    if (!l.Pad.empty()) {
      const std::string pad = "joystick: " + l.Pad;
      // Past 79 columns, the pad goes under the keys.
      if (line.size() + 2 + pad.size() > 79) line += "\n" + indent + pad;
      else line += (l.Keys.empty() ? "" : "; ") + pad;
    }
    s += line + "\n";
  }
  return s;
}
