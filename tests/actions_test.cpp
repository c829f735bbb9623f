// The one table of the player's actions: what the settings file calls an
// action, what the hints on the title and in the viewer show, what --help
// and the READMEs say all come from it, so that a change to a row shows in
// every one of them at once.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "devices/Actions.h"
#include "devices/Settings.h"
#include "overlays/Hints.h"
#include "session/Options.h"

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(ActionTable, EveryActionHasOneRowAndTheSettingsNamesAreApart) {
  const TActionTable& table = GameActions();
  ASSERT_EQ(table.size(), static_cast<std::size_t>(ActionCount));
  for (int a = 0; a < ActionCount; ++a) EXPECT_EQ(table[static_cast<std::size_t>(a)].Action, static_cast<TAction>(a));
  std::vector<std::string> names;
  for (const TActionRow& row : table)
    if (*row.Name) names.push_back(row.Name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
  // Every default key is one SDL knows.
  const TSettings d = DefaultSettings();
  for (const TActionRow& row : table)
    for (const TKeyChord& k : d[row.Action].Keys) EXPECT_NE(k.Code, SDLK_UNKNOWN) << row.Name;
}

// The pause renamed "hold", on O: the settings file, the title's and the
// viewer's hints, --help and the README's table all say so, and the old
// name is no longer one.
TEST(ActionTable, ARowChangedChangesTheHintsTheHelpAndTheSettingsNamesTogether) {
  TActionTable table = GameActions();
  for (TActionRow& row : table)
    if (row.Action == TAction::Pause) {
      row.Name = "hold";
      row.Keys = "O, Pause";
      row.Hint = "hold";
      row.Help = "Hold and go on";
    }
  const TSettings keys = DefaultSettings(table);
  EXPECT_EQ(KeysText(keys[TAction::Pause]), "O, Pause");

  std::vector<std::string> told;
  const TSettings mine = ParseSettings("hold = F5\npause = F6\n", "s", told, table);
  EXPECT_EQ(KeysText(mine[TAction::Pause]), "F5");
  ASSERT_EQ(told.size(), 1u);
  EXPECT_TRUE(Has(told[0], "unknown action 'pause'")) << told[0];
  EXPECT_TRUE(Has(told[0], "hold")) << told[0];

  EXPECT_TRUE(Has(TitleHints(keys, true, table)[1], "hold: O")) << TitleHints(keys, true, table)[1];
  EXPECT_TRUE(HasLine(ViewerHints(keys, true, true, table), "O hold"));
  // The player's own key shows where the hints name it.
  EXPECT_TRUE(Has(TitleHints(mine, true, table)[1], "hold: F5"));
  EXPECT_TRUE(HasLine(ViewerHints(mine, true, true, table), "F5 hold"));

  const std::string help = UsageText(keys, "", "the place", table);
  EXPECT_TRUE(Has(help, "  Hold and go on")) << help;
  EXPECT_TRUE(Has(help, "O, Pause"));
  EXPECT_TRUE(Has(help, ", hold, "));
  EXPECT_FALSE(Has(help, ", pause, "));
  EXPECT_TRUE(Has(KeysMarkdown(KeyLines(table, TKeysKind::Play), TKeysKind::Play), "| Hold and go on | O, Pause |  |"));
}

TEST(ActionTable, RowsOfOneHelpAreToldAsOne) {
  const auto play = KeyLines(GameActions(), TKeysKind::Play);
  ASSERT_FALSE(play.empty());
  EXPECT_EQ(play[0].Help, "Move");
  EXPECT_EQ(play[0].Keys, "K J H L, arrow keys, Keypad 8 2 4 6");
  EXPECT_EQ(play[0].Pad, "stick, d-pad");
  const auto watch = KeyLines(GameActions(), TKeysKind::Watch);
  ASSERT_FALSE(watch.empty());
  // The viewer's own pause first, then the one of the game's.
  EXPECT_EQ(watch[0].Keys, "Space, P or Pause");
  EXPECT_EQ(watch.back().Help, "Back to the title, or quit");
}

TEST(ActionTable, TheViewersHintsFollowWhatItDoes) {
  const TSettings d = DefaultSettings();
  EXPECT_EQ(ViewerHints(d, true, true),
            (std::vector<std::string>{"Space/P pause", ". step", "↓/↑ speed", "←/→ 10 s",
                                      "Home start", "Esc back"}));
  // No jumps while a recording is made of what is watched; Escape quits a
  // program that came for the replay.
  EXPECT_EQ(ViewerHints(d, false, false),
            (std::vector<std::string>{"Space/P pause", ". step", "↓/↑ speed", "Esc quit"}));
  std::vector<std::string> told;
  const TSettings mine = ParseSettings("up = W\ndown = S\nstep = N\n", "s", told);
  EXPECT_EQ(PairHint(d[TAction::Up], d[TAction::Down]), "↑↓");
  EXPECT_EQ(PairHint(mine[TAction::Up], mine[TAction::Down]), "W/S");
  EXPECT_EQ(ViewerHints(mine, false, true)[1], "N step");
  EXPECT_EQ(TableHint(d), "Tab 1-0 choose  R watch");
}

}  // namespace
