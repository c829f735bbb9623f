// The player's settings: which keys and pad buttons do what, and auto-fire.
// They live in a file the player writes (where: platform/Platform.h); the
// game reads it and never writes it.
//
//   # lines like these, one for each action changed:
//   fire = Z, Space, Button1
//   repair = C, Button2
//   fullscreen = F11, Alt+Return
//   autofire = 12
//   focuspause = off
//   rotation = 90
//   scaling = whole
//   keepgames = 100
//   board = https://board.example/
//   name = Ann
//
// The actions and their names are those of devices/Actions.h. A key is
// named as SDL names it ("Z", "Space", "Return", "Up", "Keypad 8", "F11";
// letter case does not matter), "Alt+" or "Shift+" a key for an action
// around the game, and a pad's button as ButtonN, numbered from 1 as the
// game counts them (a controller's A, B, X, Y are buttons 1 to 4). A line
// names every key and button of its action; the stick and the d-pad always
// move.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "devices/Actions.h"
#include "devices/Window.h"

// A key by its SDL key code (the key that types it on the player's layout,
// as the game's own key table does), with Alt or Shift held or not.
struct TKeyChord {
  int Code = 0;
  bool Alt = false;
  bool Shift = false;
  friend bool operator==(const TKeyChord&, const TKeyChord&) = default;
};

struct TActionKeys {
  std::vector<TKeyChord> Keys;
  std::vector<int> Buttons;  // from 1
  friend bool operator==(const TActionKeys&, const TActionKeys&) = default;
};

struct TSettings {
  std::array<TActionKeys, ActionCount> Actions;
  // Volleys a second that a held fire button gives; 0 is off.
  int AutoFire = 0;
  // A game under way pauses by itself when its window loses the focus.
  bool FocusPause = true;
  // How far the picture is turned, clockwise, for a monitor on its side:
  // 0, 90 or 270 degrees.
  int Rotation = 0;
  // Where the screen is no whole number of times the picture's size: the
  // largest picture that fits, scaled smoothly, or whole squares only.
  TScaling Scaling = TScaling::Smooth;
  // The replays of the last this many games are kept, besides those among
  // the best scores; older ones go.
  int KeepGames = 100;
  // The board of best games the player's games are sent to, and the name
  // they go under (devices/BoardChoice.h): games are sent only when the
  // player has given both.
  std::string Board;
  std::string Name;
  bool SendsGames() const { return !Board.empty() && !Name.empty(); }

  const TActionKeys& operator[](TAction a) const { return Actions[static_cast<int>(a)]; }
  TActionKeys& operator[](TAction a) { return Actions[static_cast<int>(a)]; }
  friend bool operator==(const TSettings&, const TSettings&) = default;
};

constexpr int AutoFireMax = 30;  // a press and a release take two frames at least

// The keys of the table's rows (the game's own: arrows, H J K L and the
// numeric pad to move; Z, Space and button 1 to fire; ...). Auto-fire off,
// the pause on focus loss on, the picture upright and scaled smoothly.
TSettings DefaultSettings(const TActionTable& table = GameActions());

// Whether a key pressed (its key code, with Alt and Shift held or not) is
// one of the action's: a key given with Alt or Shift needs it, one given
// without takes either. -1 when it is not, else how many of Alt and Shift
// the key that matched asks for (the most wins, Shift+Tab over Tab).
int Matches(const TActionKeys& keys, int code, bool alt, bool shift);
inline bool Asks(const TActionKeys& keys, int code, bool alt) { return Matches(keys, code, alt, false) >= 0; }

// The action's name in the file, and its keys as the file would name them.
const char* ActionName(TAction a, const TActionTable& table = GameActions());
std::string KeysText(const TActionKeys& keys);
// Each key and button, as the file names them ("Z", "Alt+Return", "Button1").
std::vector<std::string> KeyNames(const TActionKeys& keys);
// The first key of the action as a player reads it on the keyboard ("Z",
// "Space", "Return"), or its first pad button ("Button1"); "" for none.
std::string FirstKeyName(const TActionKeys& keys);
// The key a hint over the window shows for the action: an arrow as its
// sign where the action has one ("↑"), else its first key, shortened
// ("Esc", "PgUp").
std::string ShownKey(const TActionKeys& keys);

// Reads the text of a settings file named name. Each line it cannot take
// adds one message, "NAME:LINE: what is wrong; what is kept", and leaves
// the action as it was.
TSettings ParseSettings(const std::string& text, const std::string& name, std::vector<std::string>& problems,
                        const TActionTable& table = GameActions());

// Reads the file at path: none there is the defaults, without a word; one
// that cannot be read is one line on err and the defaults; each line it
// cannot take is one line on err. Each of those lines is added to told
// too, when given, for the window to show.
TSettings LoadSettings(const std::string& path, std::FILE* err, std::vector<std::string>* told = nullptr);
// The same for a text kept elsewhere than in a file, named name.
TSettings TellSettings(const std::string& text, const std::string& name, std::FILE* err,
                       std::vector<std::string>* told = nullptr);
