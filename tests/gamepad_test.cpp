// The joystick and game-controller paths of the live input, driven by SDL's
// virtual joysticks in a real X window (the tests run under Xvfb; without an
// X display they are skipped). The window must be in front to read them.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/PadWindow.h"

namespace {

TEST_F(GamepadTest, StickHasADeadZoneOfHalfItsTravel) {
  for (bool controller : {false, true}) {
    SCOPED_TRACE(controller ? "game controller" : "joystick");
    SDL_Joystick* j = Plug(controller);
    const int x = controller ? SDL_CONTROLLER_AXIS_LEFTX : 0;
    const int y = controller ? SDL_CONTROLLER_AXIS_LEFTY : 1;
    struct Case {
      int axis;
      double share;
      TDXInputStates want;
    };
    const Case cases[] = {
        {x, 0.0, {}},          {x, -0.4, {}},           {x, 0.4, {}},
        {x, -0.5, {}},         {x, -0.6, States({isLeft})}, {x, 0.6, States({isRight})},
        {x, -1.0, States({isLeft})}, {x, 1.0, States({isRight})}, {y, -0.4, {}},
        {y, -0.6, States({isUp})}, {y, 0.6, States({isDown})},
    };
    for (const Case& c : cases) {
      SDL_JoystickSetVirtualAxis(j, x, AxisAt(0));
      SDL_JoystickSetVirtualAxis(j, y, AxisAt(0));
      SDL_JoystickSetVirtualAxis(j, c.axis, AxisAt(c.share));
      EXPECT_EQ(input->Poll(), c.want) << "axis " << c.axis << " at " << c.share;
    }
    Unplug(j);
  }
}

TEST_F(GamepadTest, ButtonsOneAndTwoAndTheDpad) {
  struct Case {
    bool controller;
    int button;
    int hat;
    TDXInputStates want;
  };
  const Case cases[] = {
      {true, SDL_CONTROLLER_BUTTON_A, -1, States({isButton1})},
      {true, SDL_CONTROLLER_BUTTON_B, -1, States({isButton2})},
      {true, SDL_CONTROLLER_BUTTON_DPAD_UP, -1, States({isUp})},
      {true, SDL_CONTROLLER_BUTTON_DPAD_DOWN, -1, States({isDown})},
      {true, SDL_CONTROLLER_BUTTON_DPAD_LEFT, -1, States({isLeft})},
      {true, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, -1, States({isRight})},
      {false, 0, -1, States({isButton1})},
      {false, 1, -1, States({isButton2})},
      // A plain joystick's hat sets nothing.
      {false, -1, SDL_HAT_LEFTUP, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.controller ? "controller" : "joystick") << " button " << c.button);
    SDL_Joystick* j = Plug(c.controller);
    EXPECT_EQ(input->Poll(), TDXInputStates());
    if (c.button >= 0) SDL_JoystickSetVirtualButton(j, c.button, SDL_PRESSED);
    if (c.hat >= 0) SDL_JoystickSetVirtualHat(j, 0, static_cast<Uint8>(c.hat));
    EXPECT_EQ(input->Poll(), c.want);
    Unplug(j);
  }
}

TEST_F(GamepadTest, PluggedInDuringPlayPulledOutAndTheNextOneTaken) {
  EXPECT_EQ(input->Poll(), TDXInputStates());  // keyboard alone, nothing held

  SDL_Joystick* first = Plug(true);
  SDL_JoystickSetVirtualButton(first, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
  EXPECT_EQ(input->Poll(), States({isButton1}));

  Unplug(first);
  EXPECT_EQ(input->Poll(), TDXInputStates());

  SDL_Joystick* next = Plug(false);
  SDL_JoystickSetVirtualButton(next, 1, SDL_PRESSED);
  SDL_JoystickSetVirtualAxis(next, 0, AxisAt(-1.0));
  EXPECT_EQ(input->Poll(), States({isLeft, isButton2}));
}

// The player's settings give fire to button 3 (a controller's X) and up to
// button 1 (A); button 2 repairs no more. Buttons 3 and up also reach the
// game as themselves, as they always did.
TEST_F(GamepadTest, ButtonsAsTheSettingsGiveThem) {
  std::vector<std::string> told;
  const TSettings settings = ParseSettings("fire = Z, Button3\nup = Button1\nrepair = X\n", "test", told);
  ASSERT_TRUE(told.empty());
  events.reset();
  input = std::make_unique<TSdlInput>(*window, settings);
  events = std::make_unique<TSdlEvents>(*window, input.get());
  struct Case {
    int button;
    TDXInputStates want;
  };
  const Case cases[] = {
      {SDL_CONTROLLER_BUTTON_A, States({isUp})},
      {SDL_CONTROLLER_BUTTON_B, {}},
      {SDL_CONTROLLER_BUTTON_X, States({isButton1, isButton3})},
      {SDL_CONTROLLER_BUTTON_Y, States({isButton4})},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, States({isLeft})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    SDL_Joystick* j = Plug(true);
    SDL_JoystickSetVirtualButton(j, c.button, SDL_PRESSED);
    EXPECT_EQ(input->Poll(), c.want);
    Unplug(j);
  }
}

TEST_F(GamepadTest, NothingIsReadWhileTheWindowIsNotInFront) {
  SDL_Joystick* j = Plug(true);
  SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
  SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTX, AxisAt(1.0));
  ASSERT_EQ(input->Poll(), States({isRight, isButton1}));

  other = SDL_CreateWindow("other window", 0, 0, 200, 100, SDL_WINDOW_SHOWN);
  ASSERT_NE(other, nullptr);
  Focus(other);
  EXPECT_EQ(input->Poll(), TDXInputStates());

  Focus(window->Window());
  EXPECT_EQ(input->Poll(), States({isRight, isButton1}));
}

// The keyboard of the same window. SDL's key table is set by hand, with the
// events SDL would send beside it, as the window system would have them.
using KeyboardTest = GamepadTest;

TEST_F(KeyboardTest, EnterOfAltEnterNeverRepairsUntilItIsLetGo) {
  auto* held = const_cast<Uint8*>(SDL_GetKeyboardState(nullptr));
  struct TCounted final : TWindowKeys {
    int toggles = 0;
    void Pressed(TWindowKey key) override { toggles += key == TWindowKey::Fullscreen; }
  } keys;
  int& toggles = keys.toggles;
  auto send = [&](SDL_Scancode code, bool down, Uint16 mod) {
    held[code] = down ? 1 : 0;
    SDL_Event e;
    SDL_zero(e);
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = SDL_GetWindowID(window->Window());
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    e.key.keysym.mod = mod;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    events->HandlePending(keys);
  };
  const TDXInputStates repair = States({isButton2});
  for (SDL_Scancode enter : {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER})
    for (SDL_Scancode alt : {SDL_SCANCODE_LALT, SDL_SCANCODE_RALT})
      for (bool altLetGoFirst : {true, false}) {
        SCOPED_TRACE(testing::Message() << SDL_GetScancodeName(alt) << "+" << SDL_GetScancodeName(enter)
                                        << (altLetGoFirst ? ", Alt let go first" : ", Enter let go first"));
        const Uint16 mod = alt == SDL_SCANCODE_LALT ? KMOD_LALT : KMOD_RALT;
        send(alt, true, 0);
        send(enter, true, mod);
        EXPECT_EQ(toggles, 1);
        EXPECT_EQ(input->Poll(), TDXInputStates());
        if (altLetGoFirst) {
          // The window manager may keep the window through the toggle: the
          // Enter still held is the toggle's, not a repair.
          send(alt, false, 0);
          EXPECT_EQ(input->Poll(), TDXInputStates());
          send(enter, false, 0);
        } else {
          send(enter, false, mod);
          send(alt, false, 0);
        }
        EXPECT_EQ(input->Poll(), TDXInputStates());
        // Enter on its own repairs, as ever.
        send(enter, true, 0);
        EXPECT_EQ(input->Poll(), repair);
        send(enter, false, 0);
        EXPECT_EQ(input->Poll(), TDXInputStates());
        EXPECT_EQ(toggles, 1);
        toggles = 0;
      }
}

TEST_F(KeyboardTest, TheViewersAndTheTablesKeysComeOnlyInTheirSetsAndNeverThePlayersOwn) {
  struct TNoted final : TWindowKeys {
    TKeySet set = TKeySet::Play;
    std::vector<TWindowKey> pressed;
    void Pressed(TWindowKey key) override { pressed.push_back(key); }
    TKeySet Keys() const override { return set; }
  } keys;
  auto press = [&](TSdlEvents& on, SDL_Keycode code, Uint16 mod = 0, bool repeat = false) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_KEYDOWN;
    e.key.windowID = SDL_GetWindowID(window->Window());
    e.key.state = SDL_PRESSED;
    e.key.repeat = repeat;
    e.key.keysym.sym = code;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(code);
    e.key.keysym.mod = mod;
    EXPECT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    keys.pressed.clear();
    on.HandlePending(keys);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    EXPECT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    on.HandlePending(keys);
    return keys.pressed;
  };
  using K = TWindowKey;
  using Keys = std::vector<K>;
  struct Case {
    TKeySet set;
    SDL_Keycode code;
    Uint16 mod;
    bool repeat;
    Keys expected;
  };
  const Case cases[] = {
      // In play only Escape, pause and fullscreen are the program's.
      {TKeySet::Play, SDLK_TAB, 0, false, {}},
      {TKeySet::Play, SDLK_r, 0, false, {}},
      {TKeySet::Play, SDLK_LEFT, 0, false, {}},
      {TKeySet::Play, SDLK_SPACE, 0, false, {}},
      {TKeySet::Play, SDLK_p, 0, false, {K::Pause}},
      {TKeySet::Play, SDLK_p, 0, true, {}},
      {TKeySet::Play, SDLK_ESCAPE, 0, false, {K::Escape}},
      // On the title, the table's: keys the game does not have.
      {TKeySet::Title, SDLK_TAB, 0, false, {K::NextEntry}},
      {TKeySet::Title, SDLK_TAB, KMOD_LSHIFT, false, {K::PreviousEntry}},
      {TKeySet::Title, SDLK_TAB, KMOD_LALT, false, {}},
      {TKeySet::Title, SDLK_TAB, 0, true, {}},
      {TKeySet::Title, SDLK_1, 0, false, {K::Entry1}},
      {TKeySet::Title, SDLK_3, 0, false, {static_cast<K>(static_cast<int>(K::Entry1) + 2)}},
      {TKeySet::Title, SDLK_0, 0, false, {K::Entry10}},
      {TKeySet::Title, SDLK_r, 0, false, {K::WatchEntry}},
      {TKeySet::Title, SDLK_RETURN, 0, false, {}},  // repair
      {TKeySet::Title, SDLK_LEFT, 0, false, {}},
      {TKeySet::Title, SDLK_SPACE, 0, false, {}},  // fire
      {TKeySet::Title, SDLK_KP_8, 0, false, {}},
      // Watching, the viewer's: the game's keys are free then.
      {TKeySet::Watch, SDLK_SPACE, 0, false, {K::WatchPause}},
      {TKeySet::Watch, SDLK_SPACE, 0, true, {}},
      {TKeySet::Watch, SDLK_p, 0, false, {K::Pause}},
      {TKeySet::Watch, SDLK_PERIOD, 0, false, {K::StepFrame}},
      {TKeySet::Watch, SDLK_PERIOD, 0, true, {K::StepFrame}},
      {TKeySet::Watch, SDLK_UP, 0, false, {K::Faster}},
      {TKeySet::Watch, SDLK_KP_PLUS, 0, false, {K::Faster}},
      {TKeySet::Watch, SDLK_UP, 0, true, {}},
      {TKeySet::Watch, SDLK_DOWN, 0, false, {K::Slower}},
      {TKeySet::Watch, SDLK_MINUS, 0, false, {K::Slower}},
      {TKeySet::Watch, SDLK_LEFT, 0, false, {K::JumpBack}},
      {TKeySet::Watch, SDLK_PAGEUP, 0, true, {K::JumpBack}},
      {TKeySet::Watch, SDLK_RIGHT, 0, false, {K::JumpOn}},
      {TKeySet::Watch, SDLK_PAGEDOWN, 0, false, {K::JumpOn}},
      {TKeySet::Watch, SDLK_HOME, 0, false, {K::ToStart}},
      {TKeySet::Watch, SDLK_TAB, 0, false, {}},
      {TKeySet::Watch, SDLK_ESCAPE, 0, false, {K::Escape}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "set " << static_cast<int>(c.set) << ", " << SDL_GetKeyName(c.code)
                                    << (c.mod ? " with a modifier" : "") << (c.repeat ? ", repeating" : ""));
    keys.set = c.set;
    EXPECT_EQ(press(*events, c.code, c.mod, c.repeat), c.expected);
  }
  // A player who gave R to fire and 1 to repair keeps them for the game.
  TSettings mine = DefaultSettings();
  mine[TAction::Fire].Keys.push_back({SDLK_r, false});
  mine[TAction::Repair].Keys = {{SDLK_1, false}};
  TSdlInput theirs(*window, mine);
  TSdlEvents theirEvents(*window, &theirs);
  keys.set = TKeySet::Title;
  EXPECT_EQ(press(theirEvents, SDLK_r), Keys{});
  EXPECT_EQ(press(theirEvents, SDLK_1), Keys{});
  EXPECT_EQ(press(theirEvents, SDLK_2), Keys{static_cast<K>(static_cast<int>(K::Entry1) + 1)});
}

}  // namespace
