// The options screen over the window (overlays/OptionsMenu.h holds what it
// offers): opened from the title and from the pause by the options key (in
// play it pauses first), or by the page's button; the game stands still
// while it is up. It takes the keyboard, a pad alone (the d-pad or stick to
// move, A to set, X to clear, B, Back or Start to leave) and fingers (a row
// tapped, < and > beside a value, a key's cell, Back), and each change is
// handed on at once, to be applied and saved. Drawn with the look of the
// title's table: a black panel in a thin white frame, the row chosen lit.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devices/Window.h"
#include "overlays/InputStack.h"
#include "overlays/Layer.h"
#include "overlays/OptionsMenu.h"
#include "shell/Controls.h"
#include "shell/Lifecycle.h"

class TOptionsScreen final : public TKeyHandler, public TGameListener {
 public:
  // settings: the player's as they stand; apply: takes each change (applied
  // and saved by the session); trouble: why the last save failed, or "".
  TOptionsScreen(TOverlayLayer& layer, TControls& controls, TWindow& window, TOptionsPlace place,
                 std::function<TSettings()> settings, std::function<void(const TSettings&)> apply,
                 std::function<std::string()> trouble = {});
  ~TOptionsScreen() override;

  // Up over the title or the pause, or gone again (the game goes on as it
  // was: a pause it made stays a pause).
  void Open();
  void Close();
  bool IsOpen() const { return menu != nullptr; }
  const TOptionsMenu* Menu() const { return menu.get(); }
  // The settings changed elsewhere (the name typed): shown as they are now.
  void Refresh();
  // Laid out for fingers from the start (opened by a touched button), as
  // after a first touch on the picture.
  void UseFingers();
  // Enter on the name: the session asks for it.
  std::function<void()> OnName;

  TKeySet Keys() const override { return IsOpen() ? TKeySet::Menu : TKeySet::Play; }
  bool Covers() const override { return IsOpen(); }
  bool Take(TWindowKey key) override;
  bool TakeRaw(const TRawPress& press) override;
  bool TakeText(const std::string&) override { return IsOpen(); }
  bool TakeFinger(const TFingerEvent& finger) override;

 private:
  class TPiece;
  // Where a row was drawn, for fingers: its band, and its parts.
  struct TPlace {
    std::size_t Row;
    TRect Band;
    int Cells[TOptionsMenu::KeyCells + 1];  // the left edges of the value's parts, and the right edge
  };
  void Draw(TRegionCanvas& canvas);
  void DrawRow(TRegionCanvas& canvas, const TOptionsMenu::TRow& row, std::size_t index, const TRect& band,
               int valueLeft, int points);
  void Tap(double x, double y);
  std::string Foot() const;
  void KeepChosenShown(std::size_t shown);
  void Changed() { layer.Repaint(); }

  TOverlayLayer& layer;
  TControls& controls;
  TWindow& window;
  TOptionsPlace place;
  std::function<TSettings()> settings;
  std::function<void(const TSettings&)> apply;
  std::function<std::string()> trouble;
  std::unique_ptr<TOptionsMenu> menu;
  std::unique_ptr<TPiece> piece;
  bool fingers = false;    // the last move was a finger's: rows fingers can take
  std::size_t top = 0;     // the first row shown
  std::size_t rowsShown = 0;
  std::vector<TPlace> places;
  TRect moreAbove{}, moreBelow{};
  struct TTouch {
    std::int64_t Id = -1;
    double X = 0, Y = 0, StartY = 0;
    bool Dragged = false;
  } touch;
};
