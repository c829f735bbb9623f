// A key or pad button set on the options screen by pressing it: swapped
// with the action that had it, taken from it where the cell had none, or
// refused when it is that action's last; never two actions heard at the
// same time on one key.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "devices/Settings.h"
#include "overlays/OptionsMenu.h"

namespace {

std::size_t RowOfAction(const TOptionsMenu& menu, TAction action) {
  for (std::size_t i = 0; i < menu.Rows().size(); ++i)
    if (menu.Rows()[i].Kind == TOptionsMenu::TKind::Keys && menu.Rows()[i].Action == action) return i;
  ADD_FAILURE() << "no row for the action";
  return 0;
}

TRawPress Key(int code) { return TRawPress{TRawPress::Key, code}; }
TRawPress Button(int button) { return TRawPress{TRawPress::PadButton, button}; }

TEST(OptionsMenu, APressedKeyIsSwappedTakenOrRefusedNeverDoubled) {
  SDL_Init(0);  // for the keys' names
  struct Case {
    const char* what;
    const char* settings;  // the file's lines, over the game's own keys
    TAction action;
    int cell;  // 0 and 1 the keys, 2 the pad's button
    TRawPress press;
    // The settings' lines for the two actions after it ("" for no change).
    const char* fire;
    const char* other;
    TAction otherAction;
    const char* said;
  };
  const Case cases[] = {
      {"repair's key in fire's first cell: they swap", "", TAction::Fire, 0, Key(SDLK_x), "X, Space, Button1",
       "Z, Enter, Keypad Enter, Button2", TAction::Repair, "X was Repair the ship (once)'s: Repair the ship (once) now has Z"},
      {"repair's button on fire's pad: they swap", "", TAction::Fire, 2, Button(2), "Z, Space, Button2",
       "X, Enter, Keypad Enter, Button1", TAction::Repair, "pad 2 B was Repair the ship (once)'s: Repair the ship (once) now has pad 1 A"},
      {"into an empty cell: taken from the other, which keeps the rest", "fire = Z\n", TAction::Fire, 1, Key(SDLK_x),
       "Z, X", "Enter, Keypad Enter, Button2", TAction::Repair, "X taken from Repair the ship (once)"},
      {"the other's last key: refused", "fire = Z\nmute = M\n", TAction::Fire, 1, Key(SDLK_m), "", "",
       TAction::Mute, "M is Sound off and on's only key: give Sound off and on another first"},
      {"a key the viewer has, never heard in play: both keep it", "", TAction::Fire, 0, Key(SDLK_PERIOD),
       "., Space, Button1", "", TAction::StepFrame, ""},
      {"the action's own other key: the two change places", "", TAction::Fire, 0, Key(SDLK_SPACE),
       "Space, Z, Button1", "", TAction::Repair, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> told;
    const TSettings before = ParseSettings(c.settings, "test", told);
    ASSERT_TRUE(told.empty()) << told[0];
    TOptionsMenu menu(before, TOptionsPlace{});
    std::vector<TSettings> changes;
    menu.OnChange = [&](const TSettings& s) { changes.push_back(s); };
    menu.Choose(RowOfAction(menu, c.action), c.cell);
    menu.Activate();
    ASSERT_TRUE(menu.Capturing());
    EXPECT_TRUE(menu.Press(c.press));
    EXPECT_FALSE(menu.Capturing());
    EXPECT_EQ(menu.Said(), c.said);
    if (!*c.fire) {
      EXPECT_TRUE(changes.empty());
      EXPECT_EQ(menu.Settings(), before);
      continue;
    }
    ASSERT_EQ(changes.size(), 1u);
    const TSettings& after = changes[0];
    EXPECT_EQ(KeysText(after[TAction::Fire]), c.fire);
    EXPECT_EQ(KeysText(after[c.otherAction]), *c.other ? c.other : KeysText(before[c.otherAction]));
    // Every other action as it was.
    for (int a = 0; a < ActionCount; ++a) {
      const auto action = static_cast<TAction>(a);
      if (action != TAction::Fire && action != c.otherAction) {
        EXPECT_EQ(after[action], before[action]) << a;
      }
    }
  }
}

}  // namespace
