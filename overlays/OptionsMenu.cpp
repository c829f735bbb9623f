#include "overlays/OptionsMenu.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "overlays/Hints.h"

namespace {

using TRow = TOptionsMenu::TRow;
using TKind = TOptionsMenu::TKind;

// A choice among values, stepped along them (and round, from the last to
// the first, by Enter).
TRow Among(std::string label, std::vector<int> values, std::function<int(const TSettings&)> get,
           std::function<void(TSettings&, int)> set, std::function<std::string(const TSettings&, int)> text) {
  TRow row;
  row.Kind = TKind::Choice;
  row.Label = std::move(label);
  row.Value = [get, text](const TSettings& s) { return text(s, get(s)); };
  row.Step = [values, get, set](TSettings& s, int step) {
    // Where the value stands among them (a value written by hand between
    // two steps stands at the nearer).
    const int now = get(s);
    std::size_t at = 0;
    for (std::size_t i = 0; i < values.size(); ++i)
      if (std::abs(values[i] - now) < std::abs(values[at] - now)) at = i;
    const int n = static_cast<int>(values.size());
    int next = static_cast<int>(at) + step;
    if (step > 1 || step < -1) next = (static_cast<int>(at) + (step > 0 ? 1 : -1) + n) % n;  // round
    set(s, values[static_cast<std::size_t>(std::clamp(next, 0, n - 1))]);
  };
  return row;
}

TRow Switch(std::string label, std::function<bool(const TSettings&)> get, std::function<void(TSettings&, bool)> set,
            std::function<std::string(const TSettings&, bool)> text) {
  return Among(
      std::move(label), {0, 1}, [get](const TSettings& s) { return get(s) ? 1 : 0; },
      [set](TSettings& s, int v) { set(s, v != 0); }, [text](const TSettings& s, int v) { return text(s, v != 0); });
}

std::string Given(bool given, const char* option) {
  return given ? std::string("   (") + option + " wins this run)" : std::string();
}

TRow Row(TKind kind, std::string label) {
  TRow row;
  row.Kind = kind;
  row.Label = std::move(label);
  return row;
}

std::string ChordName(const TKeyChord& k) {
  TActionKeys one;
  one.Keys.push_back(k);
  return FirstKeyName(one);
}

std::string ButtonName(int b) {
  static const char* const Face[] = {"A", "B", "X", "Y", "Back", "Guide", "Start"};
  return "pad " + std::to_string(b) + (b >= 1 && b <= 7 ? std::string(" ") + Face[b - 1] : "");
}

}  // namespace

bool HeardTogether(const TActionRow& a, const TActionRow& b) {
  const auto withViewer = [](const TActionRow& r) { return r.When == TWhen::Watch || r.When == TWhen::Always; };
  if (a.When == TWhen::Watch || b.When == TWhen::Watch) return withViewer(a) && withViewer(b);
  return true;
}

std::string ActionLabel(const TActionRow& row) {
  static const char* const Ordinal[] = {"1st", "2nd", "3rd", "4th", "5th", "6th", "7th", "8th", "9th", "10th"};
  const int entry = static_cast<int>(row.Action) - static_cast<int>(TAction::Entry1);
  if (entry >= 0 && entry < 10) return std::string("The ") + Ordinal[entry] + " best game";
  switch (row.Action) {
    case TAction::Up: return "Move up";
    case TAction::Down: return "Move down";
    case TAction::Left: return "Move left";
    case TAction::Right: return "Move right";
    case TAction::Slower: return "Slower";
    case TAction::Faster: return "Faster";
    case TAction::JumpBack: return "10 s back";
    case TAction::JumpOn: return "10 s on";
    case TAction::NextEntry: return "The next best game";
    case TAction::PreviousEntry: return "The one before";
    case TAction::Options: return "Options";
    case TAction::Continue: return "Continue as practice";
    default: return row.Help;
  }
}

TOptionsMenu::TOptionsMenu(const TSettings& chosenSettings, const TOptionsPlace& place) : settings(chosenSettings) {
  const auto rate = [](const TSettings&, int r) { return r ? std::to_string(r) + " a second" : std::string("off"); };
  const std::vector<int> rates = {0, 6, 8, 10, 12, 15, 20, 30};
  rows.push_back(Row(TKind::Heading, "Sound and play"));
  TRow volume = Among(
      "Effects volume", {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, [](const TSettings& s) { return s.Volume; },
      [](TSettings& s, int v) { s.Volume = v; },
      [place](const TSettings& s, int v) {
        return std::to_string(v) + (s.Mute ? "   (the sound is off)" : "") + Given(place.MuteGiven, "--mute");
      });
  volume.Bar = [](const TSettings& s) { return std::optional<double>(s.Volume / 100.0); };
  rows.push_back(volume);
  rows.push_back(Switch(
      "Sound", [](const TSettings& s) { return !s.Mute; }, [](TSettings& s, bool on) { s.Mute = !on; },
      [](const TSettings& s, bool on) {
        return std::string(on ? "on" : "off") + "   (" + ShownKey(s[TAction::Mute]) + " in play)";
      }));
  rows.push_back(Among(
      "Auto-fire, keys and pads", rates, [](const TSettings& s) { return s.AutoFire; },
      [](TSettings& s, int v) { s.AutoFire = v; }, rate));
  if (place.Page)
    rows.push_back(Among(
        "Auto-fire, touch", rates, [](const TSettings& s) { return s.TouchAutoFire; },
        [](TSettings& s, int v) { s.TouchAutoFire = v; }, rate));
  else
    rows.push_back(Switch(
        "Pause when the window is left", [](const TSettings& s) { return s.FocusPause; },
        [](TSettings& s, bool on) { s.FocusPause = on; }, [](const TSettings&, bool on) { return on ? "on" : "off"; }));
  rows.push_back(Row(TKind::Name, "Your name"));
  if (!settings.Board.empty()) rows.push_back(Row(TKind::Info, "Games sent to the board: " + settings.Board));

  rows.push_back(Row(TKind::Heading, "Picture"));
  if (!place.Page) {
    rows.push_back(Among(
        "Window size", {1, 2, 3, 4, 5, 6, 7, 8}, [](const TSettings& s) { return s.Scale; },
        [](TSettings& s, int v) { s.Scale = v; },
        [place](const TSettings&, int v) {
          return std::to_string(v) + " x the picture" + Given(place.ScaleGiven, "--scale");
        }));
    rows.push_back(Switch(
        "Full screen", [](const TSettings& s) { return s.Fullscreen; }, [](TSettings& s, bool on) { s.Fullscreen = on; },
        [place](const TSettings& s, bool on) {
          return std::string(on ? "on" : "off") + "   (" + ShownKey(s[TAction::Fullscreen]) + " for now only)" +
                 Given(place.FullscreenGiven, "--fullscreen");
        }));
    rows.push_back(Switch(
        "Scaling", [](const TSettings& s) { return s.Scaling == TScaling::Whole; },
        [](TSettings& s, bool whole) { s.Scaling = whole ? TScaling::Whole : TScaling::Smooth; },
        [](const TSettings&, bool whole) { return whole ? "whole pixels only" : "smooth, filling the room"; }));
  }
  rows.push_back(Among(
      "Turned", {0, 90, 270}, [](const TSettings& s) { return s.Rotation; }, [](TSettings& s, int v) { s.Rotation = v; },
      [place](const TSettings&, int v) {
        return std::string(v == 0 ? "upright" : v == 90 ? "90 degrees clockwise" : "270 degrees clockwise") +
               Given(place.RotateGiven, "--rotate");
      }));
  if (!place.Page)
    rows.push_back(Switch(
        "Sync to the screen's refresh", [](const TSettings& s) { return s.SyncRefresh; },
        [](TSettings& s, bool on) { s.SyncRefresh = on; },
        [place](const TSettings&, bool on) {
          return std::string(on ? "on (from the next start)" : "off") + Given(place.SyncGiven, "--sync-refresh");
        }));
  rows.push_back(Among(
      "Replays kept, besides the best", {10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000},
      [](const TSettings& s) { return s.KeepGames; }, [](TSettings& s, int v) { s.KeepGames = v; },
      [](const TSettings&, int v) { return "the last " + std::to_string(v) + " games"; }));

  // Each action the player may change, by when it is heard.
  const std::pair<const char*, std::function<bool(const TActionRow&)>> sections[] = {
      {"Keys and pad buttons: press Enter, then the key",
       [](const TActionRow& r) { return r.When == TWhen::Game || r.When == TWhen::Always; }},
      {"Watching a replay", [](const TActionRow& r) { return r.When == TWhen::Watch; }},
      {"On the title", [](const TActionRow& r) { return r.When == TWhen::Title; }},
  };
  for (const auto& [heading, in] : sections) {
    rows.push_back(Row(TKind::Heading, heading));
    for (const TActionRow& action : GameActions())
      if (*action.Name && in(action)) {
        TRow row = Row(TKind::Keys, ActionLabel(action));
        row.Action = action.Action;
        rows.push_back(row);
      }
  }
  rows.push_back(Row(TKind::Done, "Back"));
  Move(1);
}

bool TOptionsMenu::Selectable(std::size_t row) const {
  return rows[row].Kind != TKind::Heading && rows[row].Kind != TKind::Info;
}

void TOptionsMenu::Move(int by) {
  capturing = false;
  const int n = static_cast<int>(rows.size());
  const int step = by < 0 ? -1 : 1;
  for (int left = std::abs(by); left > 0; --left) {
    int at = static_cast<int>(chosen);
    do at = (at + step + n) % n;
    while (!Selectable(static_cast<std::size_t>(at)));
    chosen = static_cast<std::size_t>(at);
  }
}

void TOptionsMenu::Choose(std::size_t row, int chosenCell) {
  capturing = false;
  if (row >= rows.size() || !Selectable(row)) return;
  chosen = row;
  cell = std::clamp(chosenCell, 0, KeyCells - 1);
}

void TOptionsMenu::Change(const TSettings& next) {
  if (next == settings) return;
  settings = next;
  if (OnChange) OnChange(settings);
}

void TOptionsMenu::Side(int step) {
  const TRow& row = rows[chosen];
  capturing = false;
  if (row.Kind == TKind::Keys) {
    cell = std::clamp(cell + step, 0, KeyCells - 1);
  } else if (row.Kind == TKind::Choice) {
    TSettings next = settings;
    row.Step(next, step);
    Change(next);
  }
}

void TOptionsMenu::Activate() {
  const TRow& row = rows[chosen];
  said.clear();
  switch (row.Kind) {
    case TKind::Choice: {
      TSettings next = settings;
      row.Step(next, 2);  // on, and round
      Change(next);
      break;
    }
    case TKind::Keys: capturing = true; break;
    case TKind::Name:
      if (OnName) OnName();
      break;
    case TKind::Done:
      if (OnDone) OnDone();
      break;
    default: break;
  }
}

std::string TOptionsMenu::CellText(const TRow& row, int at) const {
  const TActionKeys& keys = settings[row.Action];
  if (at == KeyCells - 1) {
    if (keys.Buttons.empty()) return {};
    return ButtonName(keys.Buttons[0]) + (keys.Buttons.size() > 1 ? " +" + std::to_string(keys.Buttons.size() - 1) : "");
  }
  const std::size_t k = static_cast<std::size_t>(at);
  if (keys.Keys.size() <= k) return {};
  std::string text = ChordName(keys.Keys[k]);
  if (k == 1 && keys.Keys.size() > 2) text += " +" + std::to_string(keys.Keys.size() - 2);
  return text;
}

void TOptionsMenu::Clear() {
  const TRow& row = rows[chosen];
  capturing = false;
  if (row.Kind != TKind::Keys) return;
  TSettings next = settings;
  TActionKeys& keys = next[row.Action];
  if (cell == KeyCells - 1 && !keys.Buttons.empty()) keys.Buttons.erase(keys.Buttons.begin());
  else if (cell < KeyCells - 1 && keys.Keys.size() > static_cast<std::size_t>(cell))
    keys.Keys.erase(keys.Keys.begin() + cell);
  if (keys.Keys.empty() && keys.Buttons.empty()) {
    said = row.Label + " needs a key or a pad button";
    return;
  }
  said.clear();
  Change(next);
}

bool TOptionsMenu::Press(const TRawPress& press) {
  if (!capturing) return false;
  const TRow& row = rows[chosen];
  if (press.Kind == TRawPress::PadDirection) return true;  // the stick and d-pad always move
  if (press.Kind == TRawPress::Key && (press.Code == SDLK_ESCAPE || press.Repeat)) return press.Repeat;
  capturing = false;
  if (press.Kind == TRawPress::PadButton) return Bind(row.Action, KeyCells - 1, std::nullopt, press.Code), true;
  // The game's own actions take keys alone; those around it, with Alt or Shift.
  const bool game = RowOf(GameActions(), row.Action).When == TWhen::Game;
  const TKeyChord chord{press.Code, press.Alt && !game, press.Shift && !game};
  Bind(row.Action, cell == KeyCells - 1 ? 0 : cell, chord, 0);
  return true;
}

bool TOptionsMenu::Bind(TAction action, int at, const std::optional<TKeyChord>& key, int button) {
  TSettings next = settings;
  TActionKeys& mine = next[action];
  const TActionRow& myRow = RowOf(GameActions(), action);
  const std::string name = key ? ChordName(*key) : ButtonName(button);
  // What the cell had, which an action that loses the press may take.
  std::optional<TKeyChord> oldKey;
  int oldButton = 0;
  if (key && mine.Keys.size() > static_cast<std::size_t>(at)) oldKey = mine.Keys[static_cast<std::size_t>(at)];
  if (!key && !mine.Buttons.empty()) oldButton = mine.Buttons[0];
  // The same action's other cell: the two change places.
  if (key) {
    const auto there = std::find(mine.Keys.begin(), mine.Keys.end(), *key);
    if (there != mine.Keys.end()) {
      said.clear();
      const std::size_t j = static_cast<std::size_t>(there - mine.Keys.begin());
      if (j == static_cast<std::size_t>(at)) return true;
      if (oldKey) std::swap(mine.Keys[j], mine.Keys[static_cast<std::size_t>(at)]);
      else std::rotate(mine.Keys.begin() + static_cast<long>(j), mine.Keys.begin() + static_cast<long>(j) + 1, mine.Keys.end());
      Change(next);
      return true;
    }
  } else if (const auto there = std::find(mine.Buttons.begin(), mine.Buttons.end(), button); there != mine.Buttons.end()) {
    said.clear();
    std::iter_swap(mine.Buttons.begin(), there);
    Change(next);
    return true;
  }
  std::vector<TAction> others;
  for (const TActionRow& row : GameActions()) {
    if (row.Action == action || !*row.Name || !HeardTogether(row, myRow)) continue;
    const TActionKeys& theirs = next[row.Action];
    const bool has = key ? std::find(theirs.Keys.begin(), theirs.Keys.end(), *key) != theirs.Keys.end()
                         : std::find(theirs.Buttons.begin(), theirs.Buttons.end(), button) != theirs.Buttons.end();
    if (has) others.push_back(row.Action);
  }
  said.clear();
  for (TAction other : others) {
    TActionKeys& theirs = next[other];
    const TActionRow& otherRow = RowOf(GameActions(), other);
    const std::string label = ActionLabel(otherRow);
    // Swapped where there is one to give, and one only takes it.
    const bool gameKey = otherRow.When == TWhen::Game && oldKey && (oldKey->Alt || oldKey->Shift);
    if (others.size() == 1 && ((key && oldKey && !gameKey) || (!key && oldButton))) {
      if (key) std::replace(theirs.Keys.begin(), theirs.Keys.end(), *key, *oldKey);
      else std::replace(theirs.Buttons.begin(), theirs.Buttons.end(), button, oldButton);
      said = name + " was " + label + "'s: " + label + " now has " + (key ? ChordName(*oldKey) : ButtonName(oldButton));
      continue;
    }
    if (key) std::erase(theirs.Keys, *key);
    else std::erase(theirs.Buttons, button);
    if (theirs.Keys.empty() && theirs.Buttons.empty()) {
      said = name + " is " + label + "'s only key: give " + label + " another first";
      return false;
    }
    said += (said.empty() ? "" : "; ") + name + " taken from " + label;
  }
  if (key) {
    if (mine.Keys.size() > static_cast<std::size_t>(at)) mine.Keys[static_cast<std::size_t>(at)] = *key;
    else mine.Keys.push_back(*key);
  } else if (mine.Buttons.empty()) {
    mine.Buttons.push_back(button);
  } else {
    mine.Buttons[0] = button;
  }
  Change(next);
  return true;
}
