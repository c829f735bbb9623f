// The player's actions, in one table: for each, its name in the settings
// file, when it is heard, its default keys and pad buttons, the word its
// hints over the window give it and what the help says it does. The keys
// the window hands on, the settings file's names, the hints on the title
// and in the replay viewer, --help, the README's key tables and the Windows
// README.txt are all made from it, so that they cannot disagree; a new key
// is a row here and a case where it is acted on.
#pragma once

#include <functional>
#include <string>
#include <vector>

enum class TAction {
  // The game's own, polled once a frame (its input states).
  Up, Down, Left, Right, Fire, Repair,
  // Asked of the program around the game, at any time.
  Pause, Fullscreen, Rotate, Options, Mute, Escape,
  // While a replay is watched: the game's input comes from the file, so
  // the keyboard is free for the viewer.
  WatchPause, StepFrame, Slower, Faster, JumpBack, JumpOn, ToStart,
  // On a live game's title, for the table of the best scores: keys the game
  // never reads there, and never one the player gave to the game.
  NextEntry, PreviousEntry, Entry1, Entry10 = Entry1 + 9, WatchEntry,
  // After a game over, on the title: a practice game from where it was lost.
  Continue,
  // Not a key: the window is no longer the one the keys go to.
  FocusLost,
};
constexpr int ActionCount = static_cast<int>(TAction::FocusLost);

// When an action is heard.
enum class TWhen {
  Game,    // polled by the game (a replay holds it)
  Always,  // the program's, whatever runs
  Watch,   // while a replay is watched
  Title,   // on a live game's title
};

struct TActionRow {
  TAction Action;
  const char* Name;  // in the settings file; "" for one the player cannot change
  TWhen When;
  // The default keys as SDL names them ("Z", "Keypad 8", "Alt+Return",
  // "Shift+Tab") and pad buttons ("Button1"), comma separated.
  const char* Keys;
  // The word of its hint over the window ("pause"), and while a replay is
  // watched where it differs ("back" for Escape).
  const char* Hint;
  // What it does, for --help and the READMEs; rows of equal help are told
  // as one ("Faster, slower").
  const char* Help;
  // Held down, it comes again (the viewer's step and jumps).
  bool Repeats = false;
  const char* WatchHint = "";
  const char* WatchHelp = "";
};

using TActionTable = std::vector<TActionRow>;

// The game's table, every action in the order of TAction.
const TActionTable& GameActions();
// The row of an action; the table must hold it.
const TActionRow& RowOf(const TActionTable& table, TAction action);

// A row's default keys and pad buttons, one name each ("Z", "Button1").
std::vector<std::string> DefaultKeyNames(const TActionRow& row);

// What the help tells of the keys, as the READMEs and --help show them: the
// rows of a kind (play: the game and the window; watch: the viewer; title:
// the best scores) merged where their help is the same, each with its keys
// and its pad buttons in words. names gives an action's keys and buttons
// ("Z", "Button1"): its defaults when none is given, or the player's.
enum class TKeysKind { Play, Watch, Title };
struct TKeyLine {
  std::string Help, Keys, Pad;
};
using TKeyNames = std::function<std::vector<std::string>(const TActionRow& row)>;
std::vector<TKeyLine> KeyLines(const TActionTable& table, TKeysKind kind, const TKeyNames& names = {});
// The lines as a Markdown table, and as plain text indented by two.
std::string KeysMarkdown(const std::vector<TKeyLine>& lines, TKeysKind kind);
std::string KeysPlain(const std::vector<TKeyLine>& lines);
