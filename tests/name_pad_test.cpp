// A best score's name spelt with a pad alone, arcade-style: SDL's virtual
// game controller in a real X window, its presses through the live events
// into the name's entry (the d-pad moves on the letter grid, A takes the
// letter, B takes one back, Start is done).
#include <gtest/gtest.h>

#include <SDL.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "devices/sound/HeadlessSound.h"
#include "overlays/Layer.h"
#include "overlays/NameEntry.h"
#include "shell/Controls.h"
#include "tests/PadWindow.h"

namespace {

// What the live loop's key stack does for the entry: the keys it asks for,
// the presses it takes.
struct TToEntry final : TWindowKeys {
  explicit TToEntry(TNameEntry& entry) : entry(entry) {}
  void Pressed(TWindowKey) override {}
  TKeySet Keys() const override { return entry.Keys(); }
  void Raw(const TRawPress& p) override { entry.TakeRaw(p); }
  void Typed(const std::string& text) override { entry.TakeText(text); }
  TNameEntry& entry;
};

TEST_F(GamepadTest, ANameIsSpeltOnTheLetterGridWithAPadAlone) {
  THeadlessSound sound{true};
  TControls controls(*window, sound);
  TOverlayLayer layer(*window, "face");
  TNameEntry entry(layer, controls, *window);
  TToEntry keys(entry);
  std::optional<std::string> given;
  entry.Open("", [&](const std::string& name) { given = name; });
  ASSERT_TRUE(entry.IsOpen());
  SDL_Joystick* pad = Plug(true);
  const auto tap = [&](int button) {
    for (Uint8 state : {SDL_PRESSED, SDL_RELEASED}) {
      SDL_JoystickSetVirtualButton(pad, button, state);
      events->HandlePending(keys);
    }
  };
  // A from the grid's first cell; N one down and one right; a Z taken back
  // with B; the d-pad wraps round: up from the first row is the last, of
  // the signs.
  const std::vector<std::pair<std::vector<int>, std::string>> steps = {
      {{SDL_CONTROLLER_BUTTON_A}, "A"},
      {{SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_A}, "AN"},
      {{SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_A}, "ANZ"},
      {{SDL_CONTROLLER_BUTTON_B}, "AN"},
      {{SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_UP,
        SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
        SDL_CONTROLLER_BUTTON_A},
       "AN?"},
  };
  for (const auto& [buttons, name] : steps) {
    for (int b : buttons) tap(b);
    EXPECT_EQ(entry.Name(), name);
  }
  EXPECT_FALSE(given);
  tap(SDL_CONTROLLER_BUTTON_START);
  EXPECT_EQ(given, "AN?");
  EXPECT_FALSE(entry.IsOpen());
  Unplug(pad);
}

}  // namespace
