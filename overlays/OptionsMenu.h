// What the options screen holds and does, apart from how it is drawn
// (overlays/OptionsScreen.h): its rows (the sound, auto-fire, the name, the
// picture, the games kept, then each action's keys and pad button), the row
// and cell chosen, and each change, made on a copy of the player's settings
// that the screen hands on at once to be applied and saved.
//
// A key or pad button is set by pressing it: the one pressed goes into the
// cell chosen (a key into a key's cell, a button into the pad's), and one
// that another action heard at the same time has (the game's and the keys
// around it; the viewer's; the title's) is swapped with it: the other
// action takes the key the cell had. Where the cell had none, the other
// action gives it up, unless it is that action's last: then the press is
// refused and said so. Never are two actions silently on one key.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "devices/Events.h"
#include "devices/Settings.h"

// What the screen offers where it runs.
struct TOptionsPlace {
  bool Page = false;  // the page: no window size, full screen or scaling of its own; touch auto-fire
  // Set for this run on the command line, which wins over the settings
  // until the next start: said beside the row.
  bool MuteGiven = false, ScaleGiven = false, FullscreenGiven = false, SyncGiven = false, RotateGiven = false;
};

class TOptionsMenu {
 public:
  enum class TKind {
    Heading,  // a section's name
    Choice,   // a value stepped with left and right
    Name,     // the player's name: opens the name's entry
    Info,     // a line to read (where games are sent)
    Keys,     // an action's two keys and its pad button
    Done,     // back to the game
  };
  struct TRow {
    TKind Kind = TKind::Heading;
    std::string Label;
    TAction Action = TAction::Fire;  // a Keys row's
    // A Choice row's values, the one shown and the step.
    std::function<std::string(const TSettings&)> Value;
    std::function<void(TSettings&, int step)> Step;
    // A bar of the volume: how full, from 0 to 1; none for other rows.
    std::function<std::optional<double>(const TSettings&)> Bar;
  };
  // The cells of a Keys row.
  static constexpr int KeyCells = 3;  // first key, second key, pad button

  TOptionsMenu(const TSettings& settings, const TOptionsPlace& place);

  const std::vector<TRow>& Rows() const { return rows; }
  const TSettings& Settings() const { return settings; }
  // The settings from elsewhere (the mute key, the store), while open.
  void SetSettings(const TSettings& s) { settings = s; }
  std::size_t Chosen() const { return chosen; }
  int Cell() const { return cell; }
  // What a cell of a Keys row shows: the key's or button's name, "" for none.
  std::string CellText(const TRow& row, int cell) const;
  // A word to show for a while (a key swapped, a press refused), "" for none.
  const std::string& Said() const { return said; }
  // Waiting for the press that sets the cell chosen.
  bool Capturing() const { return capturing; }

  // The moves of the screen's keys, pad and fingers. Each change of the
  // settings calls OnChange with the settings as they now are.
  void Move(int rows);         // up and down, past headings and info lines
  void Choose(std::size_t row, int cell = 0);
  void Side(int step);         // left and right: a value's step, or the next cell
  void Activate();             // Enter: steps on, opens the name, waits for a press, or is done
  void Clear();                // the key or button of the cell chosen goes
  void Cancel() { capturing = false; }
  // The press that sets the cell chosen: true when it was taken (Escape
  // and anything else cancel is the caller's).
  bool Press(const TRawPress& press);

  std::function<void(const TSettings&)> OnChange;
  std::function<void()> OnName;
  std::function<void()> OnDone;

 private:
  void Change(const TSettings& next);
  bool Selectable(std::size_t row) const;
  // Puts the key or button into the action's cell, swapping it with any
  // other action that has it; false, with what is said, when refused.
  bool Bind(TAction action, int cell, const std::optional<TKeyChord>& key, int button);

  TSettings settings;
  std::vector<TRow> rows;
  std::size_t chosen = 0;
  int cell = 0;
  bool capturing = false;
  std::string said;
};

// Whether two actions are heard at the same time, so that one key may not
// do both: the game's and those around it; the viewer's with those around
// it; the title's with the game's and those around it.
bool HeardTogether(const TActionRow& a, const TActionRow& b);
// A name for each action on the options screen ("Move up", "Fire, start").
std::string ActionLabel(const TActionRow& row);
