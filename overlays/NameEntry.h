// The player's name typed over the title: asked once a game that entered
// the best scores has ended and the title shows (the game stands still
// meanwhile), and from the options screen. The keyboard types it; a pad
// picks letters from a grid, arcade-style (the d-pad moves, A takes the
// letter, B takes one back, Start is done), and fingers tap the same grid.
// It starts from the name the player gave last, so that Enter alone keeps
// it; Escape leaves the name as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devices/Window.h"
#include "overlays/InputStack.h"
#include "overlays/Layer.h"
#include "shell/Controls.h"
#include "shell/Lifecycle.h"

class TNameEntry final : public TKeyHandler, public TGameListener {
 public:
  using TDone = std::function<void(const std::string& name)>;

  TNameEntry(TOverlayLayer& layer, TControls& controls, TWindow& window);
  ~TNameEntry() override;

  // A game that ended at place among the best, with its score: its name is
  // asked as soon as the title shows, starting from name.
  void Ask(int place, std::int32_t score, std::string name, TDone done);
  // Asked now (from the options screen).
  void Open(std::string name, TDone done);
  // A name is to be asked, or is being typed: the title's input is closed,
  // so that a fire button held through the game's end starts nothing.
  bool Asking() const { return pending || IsOpen(); }
  bool IsOpen() const { return piece != nullptr; }
  const std::string& Name() const { return name; }

  // The grid of letters a pad and fingers pick from, row by row; "del"
  // takes one back, "OK" is done.
  static const std::vector<std::vector<std::string>>& Letters();

  void TitleShown() override { drawnTitle = false; }
  void FramePlayed() override;
  TKeySet Keys() const override { return IsOpen() ? TKeySet::Menu : TKeySet::Play; }
  bool Covers() const override { return IsOpen(); }
  bool Take(TWindowKey) override { return false; }
  bool TakeRaw(const TRawPress& press) override;
  bool TakeText(const std::string& text) override;
  bool TakeFinger(const TFingerEvent& finger) override;

 private:
  class TPiece;
  void Show();
  void Finish(bool keep);
  void Pick(const std::string& cell);
  void Draw(TRegionCanvas& canvas);

  TOverlayLayer& layer;
  TControls& controls;
  TWindow& window;
  bool pending = false;
  bool drawnTitle = false;  // a title frame has been drawn since the title came
  int place = 0;
  std::int32_t score = 0;
  std::string start, name;
  TDone done;
  std::unique_ptr<TPiece> piece;
  int row = 0, column = 0;  // the grid's cell chosen
  bool fingers = false;
  bool skipText = false;  // the text of a key held down, coming again
  std::vector<std::pair<TRect, std::string>> cells;  // as drawn, for fingers
};
