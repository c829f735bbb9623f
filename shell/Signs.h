// Signs over the window for what the game's own picture does not tell: the
// ship's one repair, still there or used, over the side panel's free space;
// and the player's keys over the title's free space, for a player who does
// not know that "Button1" is Z. They are overlays: drawn on the window after
// the game's picture, never into it.
#pragma once

#include <string>

#include "devices/Settings.h"
#include "devices/Window.h"

class TForm1;

// Under the side panel's life gauge (y 256 to 300), while a ship is alive.
class TRepairSign final : public TOverlay {
 public:
  TRepairSign(const TForm1& form, const TSettings& keys, TWindow& window, std::string face);
  ~TRepairSign() override;
  TRepairSign(const TRepairSign&) = delete;
  TRepairSign& operator=(const TRepairSign&) = delete;

  void Draw(TOverlayCanvas& canvas) override;

 private:
  const TForm1& form;
  std::string key;  // the repair's first key, as the player reads it
  TWindow& window;
  std::string face;
};

// In the title's box, left of its middle, around "Push Button1 to Start".
// Escape is named only where it quits: in a browser it is the page's.
class TKeyHints final : public TOverlay {
 public:
  TKeyHints(const TSettings& keys, bool escapeQuits, TWindow& window, std::string face);
  ~TKeyHints() override;
  TKeyHints(const TKeyHints&) = delete;
  TKeyHints& operator=(const TKeyHints&) = delete;

  void Draw(TOverlayCanvas& canvas) override;

  // The lines shown, in order: above the start line, then under it.
  const std::string& Line(int n) const { return lines[n]; }
  static constexpr int LineCount = 4;

 private:
  std::string lines[LineCount];
  TWindow& window;
  std::string face;
};

// The keys of an action as a line: up to most keys, then its pad buttons
// ("Z, Space, pad button 1").
std::string KeyList(const TActionKeys& keys, std::size_t most);
