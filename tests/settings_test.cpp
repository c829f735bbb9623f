// The player's settings file: the keys and pad buttons of each action,
// auto-fire, and what the player is told about lines the game cannot take.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "devices/Input.h"
#include "devices/Settings.h"
#include "platform/Platform.h"
#include "tests/ScopedEnv.h"

namespace {

// Checks what settings text becomes: the key, button, auto-fire, focus-pause and rotation values,
// and the exact words the player is told. The defaults are held against the game's own key table
// first, since the later cases describe their result as a change from those defaults. Most parsing
// is checked on strings in memory through ParseSettings. The fixture's tests then go through real
// files in a temporary folder, where LoadSettings writes its messages to a stream that is read
// back as text. The last test checks which folder the environment variables lead to.
TActionKeys Keys(std::initializer_list<int> codes, std::initializer_list<int> buttons = {}) {
  TActionKeys k;
  for (int c : codes) k.Keys.push_back({c, false});
  k.Buttons = buttons;
  return k;
}

// The game's own key table gives virtual-key codes; the settings give SDL's
// key codes of the same keys.
int KeyOfVirtualKey(int vk) {
  // Virtual-key codes of letters are the upper-case ASCII codes, while SDL's are the lower-case
  // ones. 'C' is two past 'A', so it becomes SDLK_a + 2, which is SDLK_c.
  if (vk >= 'A' && vk <= 'Z') return SDLK_a + (vk - 'A');
  // SDL numbers the keypad from 1 to 9 and puts 0 after 9, while virtual-key codes begin with 0,
  // so zero is taken apart from the rest. 0x64, the keypad's 4, gives SDLK_KP_1 + 3, which is
  // SDLK_KP_4.
  if (vk >= 0x60 && vk <= 0x69) return vk == 0x60 ? SDLK_KP_0 : SDLK_KP_1 + (vk - 0x61);
  switch (vk) {
    case 0x20: return SDLK_SPACE;
    case 0x0D: return SDLK_RETURN;
    case 0x25: return SDLK_LEFT;
    case 0x26: return SDLK_UP;
    case 0x27: return SDLK_RIGHT;
    case 0x28: return SDLK_DOWN;
  }
  // No SDL key has the code -1, so a key in the table that is not translated here shows up as a
  // mismatch in the test of the defaults instead of being passed over.
  return -1;
}

TEST(Settings, TheDefaultsAreTheGamesOwnKeys) {
  const TSettings d = DefaultSettings();
  const TAction states[] = {TAction::Up, TAction::Down, TAction::Left, TAction::Right, TAction::Fire, TAction::Repair};
  for (int s = 0; s < 6; ++s) {
    std::vector<int> want;
    for (int k = 0; k < 3; ++k)
      if (DefaultKeyAssigns[s][k]) want.push_back(KeyOfVirtualKey(DefaultKeyAssigns[s][k]));
    // Enter is both Enters of the keyboard.
    if (states[s] == TAction::Repair) want.push_back(SDLK_KP_ENTER);
    std::vector<int> have;
    for (const auto& k : d[states[s]].Keys) {
      EXPECT_FALSE(k.Alt);
      have.push_back(k.Code);
    }
    std::sort(want.begin(), want.end());
    std::sort(have.begin(), have.end());
    EXPECT_EQ(have, want) << ActionName(states[s]);
  }
  EXPECT_EQ(d[TAction::Fire].Buttons, std::vector<int>{1});
  EXPECT_EQ(d[TAction::Repair].Buttons, std::vector<int>{2});
  EXPECT_EQ(KeysText(d[TAction::Pause]), "P, Pause");
  EXPECT_EQ(KeysText(d[TAction::Fullscreen]), "F11, Alt+Enter, Alt+Keypad Enter");
  EXPECT_EQ(KeysText(d[TAction::Rotate]), "F10");
  EXPECT_EQ(d.AutoFire, 0);
  EXPECT_TRUE(d.FocusPause);
  EXPECT_EQ(d.Rotation, 0);
  EXPECT_EQ(d.Scaling, TScaling::Smooth);
}

TEST(Settings, KeysThatAskForPauseAndFullscreen) {
  const TSettings d = DefaultSettings();
  struct Case {
    TAction action;
    int code;
    bool alt, asks;
  };
  // A key set without Alt answers whether or not Alt is held, as F11 and P show. A key set with
  // Alt needs it: Return alone does not ask for fullscreen, but Alt+Return does.
  const Case cases[] = {
      {TAction::Fullscreen, SDLK_F11, false, true},      {TAction::Fullscreen, SDLK_F11, true, true},
      {TAction::Fullscreen, SDLK_RETURN, true, true},    {TAction::Fullscreen, SDLK_KP_ENTER, true, true},
      {TAction::Fullscreen, SDLK_RETURN, false, false},  {TAction::Pause, SDLK_p, false, true},
      {TAction::Pause, SDLK_p, true, true},              {TAction::Pause, SDLK_PAUSE, false, true},
      {TAction::Pause, SDLK_o, false, false},            {TAction::Fire, SDLK_z, false, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Asks(d[c.action], c.code, c.alt), c.asks)
        << ActionName(c.action) << " " << SDL_GetKeyName(c.code) << (c.alt ? " with Alt" : "");
}

// Each case: a settings file, what the player is told, and what changed.
TEST(Settings, GoodAndBadLines) {
  const TSettings d = DefaultSettings();
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> told;
    std::function<void(TSettings&)> change;  // from the defaults
  };
  const Case cases[] = {
      {"an empty file", "", {}, [](TSettings&) {}},
      {"comments and blank lines", "# my keys\n\n   \t\n  # fire = C\n", {}, [](TSettings&) {}},
      {"one action changed, the rest kept", "fire = C, Space\n", {},
       [](TSettings& s) { s[TAction::Fire] = Keys({SDLK_c, SDLK_SPACE}); }},
      {"keys and buttons, any letter case, blanks around", "  Repair=  v ,BUTTON3, keypad 0  \n", {},
       [](TSettings& s) { s[TAction::Repair] = Keys({SDLK_v, SDLK_KP_0}, {3}); }},
      {"Enter is the Return key; Alt+ for fullscreen and pause", "fullscreen = Alt+Enter, F12\npause = Alt+P, Button10\n",
       {},
       [](TSettings& s) {
         s[TAction::Fullscreen] = {{{SDLK_RETURN, true}, {SDLK_F12, false}}, {}};
         s[TAction::Pause] = {{{SDLK_p, true}}, {10}};
       }},
      {"a pad button alone moves", "up = Button5\n", {}, [](TSettings& s) { s[TAction::Up] = Keys({}, {5}); }},
      {"CRLF line ends and a byte-order mark", "\xEF\xBB\xBF" "fire = C\r\nrepair = V\r\n", {},
       [](TSettings& s) {
         s[TAction::Fire] = Keys({SDLK_c});
         s[TAction::Repair] = Keys({SDLK_v});
       }},
      {"auto-fire", "autofire = 12\n", {}, [](TSettings& s) { s.AutoFire = 12; }},
      {"auto-fire off", "AutoFire = OFF\n", {}, [](TSettings&) {}},
      {"no pause on focus loss, the picture turned, its key with Alt",
       "focuspause = off\nrotation = 270\nrotate = Alt+R, F9\n", {},
       [](TSettings& s) {
         s.FocusPause = false;
         s.Rotation = 270;
         s[TAction::Rotate] = {{{SDLK_r, true}, {SDLK_F9, false}}, {}};
       }},
      {"the pause on focus loss said again, upright", "FocusPause = On\nrotation = 0\n", {}, [](TSettings&) {}},
      {"whole squares only", "Scaling = WHOLE\n", {}, [](TSettings& s) { s.Scaling = TScaling::Whole; }},
      {"smooth scaling said again", "scaling = smooth\n", {}, [](TSettings&) {}},
      {"more games kept", "keepgames = 500\n", {}, [](TSettings& s) { s.KeepGames = 500; }},

      {"unknown action", "fire = C\njump = Space\n",
       {"keys.conf:2: unknown action 'jump' (the actions are up, down, left, right, fire, repair, pause, "
        "fullscreen, rotate, watchpause, step, slower, faster, back, on, tostart, nextgame, previousgame, game1, "
        "game2, game3, game4, game5, game6, game7, game8, game9, game10, watchgame, autofire, focuspause, "
        "rotation, scaling, keepgames, board, name); the line is left out"},
       [](TSettings& s) { s[TAction::Fire] = Keys({SDLK_c}); }},
      {"unknown key: the action keeps its keys", "fire = C, Fiire\n",
       {"keys.conf:1: unknown key 'Fiire'; keeping fire on Z, Space, Button1"}, [](TSettings&) {}},
      {"action given twice: the first line holds", "fire = C\nrepair = V\nfire = B\n",
       {"keys.conf:3: fire was given on line 1 already; this line is left out"},
       [](TSettings& s) {
         s[TAction::Fire] = Keys({SDLK_c});
         s[TAction::Repair] = Keys({SDLK_v});
       }},
      {"a key twice in a line", "left = A, a\n", {"keys.conf:1: 'a' given twice; keeping left on H, Left, Keypad 4"},
       [](TSettings&) {}},
      {"a button twice in a line", "fire = Button1, button1\n",
       {"keys.conf:1: 'button1' given twice; keeping fire on Z, Space, Button1"}, [](TSettings&) {}},
      {"no equals sign", "fire C\n", {"keys.conf:1: expected 'ACTION = KEY, KEY, ...'; the line is left out"},
       [](TSettings&) {}},
      {"no key", "fire =\n", {"keys.conf:1: fire has no key; keeping fire on Z, Space, Button1"}, [](TSettings&) {}},
      {"an empty key", "fire = Z,,X\ndown = J,\n",
       {"keys.conf:1: an empty key between commas; keeping fire on Z, Space, Button1",
        "keys.conf:2: an empty key after the last comma; keeping down on J, Down, Keypad 2"},
       [](TSettings&) {}},
      {"Escape is taken", "pause = Escape\n",
       {"keys.conf:1: Escape quits the game and does nothing else; keeping pause on P, Pause"}, [](TSettings&) {}},
      {"Alt+ on a key the game holds", "fire = Alt+Z\n",
       {"keys.conf:1: 'Alt+Z': fire takes keys without Alt or Shift (they are for the keys around the game: pause, fullscreen, ...); keeping fire on "
        "Z, Space, Button1"},
       [](TSettings&) {}},
      {"a button no pad has", "fire = Button33\nrepair = Button0\n",
       {"keys.conf:1: no pad has button 33 (1 to 32); keeping fire on Z, Space, Button1",
        "keys.conf:2: unknown key 'Button0'; keeping repair on X, Enter, Keypad Enter, Button2"},
       [](TSettings&) {}},
      {"auto-fire out of range", "autofire = 31\n",
       {"keys.conf:1: autofire is off or a number of volleys a second from 1 to 30, not '31'; keeping off"},
       [](TSettings&) {}},
      {"focus pause neither on nor off", "focuspause = yes\n",
       {"keys.conf:1: focuspause is on or off, not 'yes'; keeping on"}, [](TSettings&) {}},
      {"a turn the picture does not take", "rotation = 180\nfocuspause = off\n",
       {"keys.conf:1: rotation is 0, 90 or 270 (degrees clockwise), not '180'; keeping 0"},
       [](TSettings& s) { s.FocusPause = false; }},
      {"a turn given twice: the first line holds", "rotation = 90\nrotation = 45\n",
       {"keys.conf:2: rotation was given on line 1 already; this line is left out"},
       [](TSettings& s) { s.Rotation = 90; }},
      {"a turn that is no number", "rotation = ninety\nrotation = -90\n",
       {"keys.conf:1: rotation is 0, 90 or 270 (degrees clockwise), not 'ninety'; keeping 0",
        "keys.conf:2: rotation was given on line 1 already; this line is left out"},
       [](TSettings&) {}},
      {"a scaling given twice: the first line holds", "scaling = whole\nscaling = sharp\n",
       {"keys.conf:2: scaling was given on line 1 already; this line is left out"},
       [](TSettings& s) { s.Scaling = TScaling::Whole; }},
      {"a scaling the window does not have", "scaling = nearest\n",
       {"keys.conf:1: scaling is smooth or whole, not 'nearest'; keeping smooth"}, [](TSettings&) {}},
      {"no game kept", "keepgames = 0\n",
       {"keys.conf:1: keepgames is a number of games from 1 to 100000, not '0'; keeping 100"}, [](TSettings&) {}},
      {"games kept: no number", "keepgames = all\n",
       {"keys.conf:1: keepgames is a number of games from 1 to 100000, not 'all'; keeping 100"}, [](TSettings&) {}},
      {"good lines around a bad one, line numbers count every line", "# keys\nfire = C\n\nrepair = Nope\nup = W\n",
       {"keys.conf:4: unknown key 'Nope'; keeping repair on X, Enter, Keypad Enter, Button2"},
       [](TSettings& s) {
         s[TAction::Fire] = Keys({SDLK_c});
         s[TAction::Up] = Keys({SDLK_w});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> told;
    const TSettings s = ParseSettings(c.text, "keys.conf", told);
    EXPECT_EQ(told, c.told);
    TSettings want = d;
    c.change(want);
    for (int a = 0; a < ActionCount; ++a)
      EXPECT_EQ(KeysText(s.Actions[a]), KeysText(want.Actions[a])) << ActionName(static_cast<TAction>(a));
    EXPECT_EQ(s.AutoFire, want.AutoFire);
    EXPECT_EQ(s.FocusPause, want.FocusPause);
    EXPECT_EQ(s.Rotation, want.Rotation);
    EXPECT_EQ(s.Scaling, want.Scaling);
  }
}

// What LoadSettings writes on its error stream.
class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number keeps test programs that run at the same time out of each other's folder.
    // The folder is made before each test and removed after it, so no test sees another's files.
    dir = std::filesystem::temp_directory_path() / ("zephra-settings-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    // Removing entries needs write and search rights on the folder that holds them, so the owner's
    // rights are set before the removal.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    std::filesystem::remove_all(dir);
  }
  // Returns what was written to the stream and puts the settings into s. The rewind must come
  // between writing and reading: it moves back to the start and allows the stream to change from
  // one to the other.
  std::string Load(const std::string& path, TSettings& s) {
    std::FILE* err = std::tmpfile();
    s = LoadSettings(path, err);
    std::rewind(err);
    std::string said;
    // An int, not a char, so that EOF stays distinct from every byte that can be read.
    for (int c; (c = std::fgetc(err)) != EOF;) said += static_cast<char>(c);
    std::fclose(err);
    return said;
  }
  // Binary mode keeps the line ends as given. The stream is a temporary that closes at the end of
  // its statement, so the text is in the file before the path is returned.
  std::string Write(const std::string& name, const std::string& text) {
    const auto p = dir / name;
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  std::filesystem::path dir;
};

TEST_F(SettingsFile, MissingFileIsTheDefaultsWithoutAWord) {
  TSettings s;
  EXPECT_EQ(Load((dir / "settings.conf").string(), s), "");
  EXPECT_EQ(s, DefaultSettings());
  EXPECT_EQ(Load((dir / "no-folder" / "settings.conf").string(), s), "");
  // An empty path counts as a missing file: defaults, and no message.
  EXPECT_EQ(Load("", s), "");
  EXPECT_EQ(s, DefaultSettings());
}

TEST_F(SettingsFile, UnreadableFileIsOneLineAndTheDefaults) {
  // A folder in the file's place cannot be read as a file even by root, so this half needs no
  // check of the user, unlike the one below.
  std::filesystem::create_directories(dir / "settings.conf");
  TSettings s;
  const std::string folder = (dir / "settings.conf").string();
  EXPECT_EQ(Load(folder, s), "zephra: " + folder + ": cannot be read (a folder); playing with the default keys\n");
  EXPECT_EQ(s, DefaultSettings());
#ifndef _WIN32
  if (geteuid() != 0) {  // root reads what it likes
    const std::string locked = Write("locked.conf", "fire = C\n");
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    EXPECT_EQ(Load(locked, s),
              "zephra: " + locked + ": cannot be read (Permission denied); playing with the default keys\n");
    EXPECT_EQ(s, DefaultSettings());
  }
#endif
}

TEST_F(SettingsFile, EachBadLineIsNamedAndTheFileIsLeftAlone) {
  const std::string text = "fire = C\nrepair = Nope\nautofire = 8\n";
  const std::string path = Write("settings.conf", text);
  const auto before = std::filesystem::last_write_time(path);
  TSettings s;
  EXPECT_EQ(Load(path, s), "zephra: " + path + ":2: unknown key 'Nope'; keeping repair on X, Enter, Keypad Enter, Button2\n");
  EXPECT_EQ(KeysText(s[TAction::Fire]), "C");
  EXPECT_EQ(s.AutoFire, 8);
  std::ifstream f(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), text);
  EXPECT_EQ(std::filesystem::last_write_time(path), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

#if !defined(_WIN32)
TEST(SettingsPlace, TheConfigurationFolder) {
  TScopedEnv home("HOME", "/home/player"), config("XDG_CONFIG_HOME", "/tmp/cfg");
  EXPECT_EQ(SettingsWhere(), "/tmp/cfg/zephra/settings.conf");
  config.Set(std::nullopt);
  EXPECT_EQ(SettingsWhere(), "/home/player/.config/zephra/settings.conf");
  config.Set("relative/cfg");  // not absolute: not to be used
  EXPECT_EQ(SettingsWhere(), "/home/player/.config/zephra/settings.conf");
  config.Set("");
  EXPECT_EQ(SettingsWhere(), "/home/player/.config/zephra/settings.conf");
}
#endif

}  // namespace
