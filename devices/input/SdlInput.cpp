#include "devices/input/SdlInput.h"

#include <SDL.h>

#include <algorithm>

#include "devices/video/SdlWindow.h"

namespace {

// A key of the settings on this keyboard: the key that types it, as the
// game's key table means it, or where SDL puts a key of that name.
int ScancodeOf(int keycode) {
  const int code = SDL_GetScancodeFromKey(keycode);
  return code != SDL_SCANCODE_UNKNOWN ? code : SDL_GetScancodeFromName(SDL_GetKeyName(keycode));
}

}  // namespace

TSdlInput::TSdlInput(const TSdlWindow& window, const TSettings& settings) : window(window) {
  SetSettings(settings);
  OpenFirstDevice();
}

void TSdlInput::SetSettings(const TSettings& chosen) {
  settings = chosen;
  const TAction actions[MappedStates] = {TAction::Up, TAction::Down, TAction::Left,
                                         TAction::Right, TAction::Fire, TAction::Repair};
  altTaken.clear();
  for (int st = 0; st < MappedStates; ++st) {
    scancodes[st].clear();
    for (const TKeyChord& k : settings[actions[st]].Keys)
      if (const int code = ScancodeOf(k.Code); code != SDL_SCANCODE_UNKNOWN) scancodes[st].push_back(code);
    buttons[st] = settings[actions[st]].Buttons;
  }
  for (const TActionRow& row : GameActions())
    if (row.When == TWhen::Always)
      for (const TKeyChord& k : settings[row.Action].Keys)
        if (k.Alt) altTaken.push_back(ScancodeOf(k.Code));
}

TSdlInput::~TSdlInput() { CloseDevice(); }

// A controller owns the joystick got from it, so closing the controller ends both; a joystick is
// closed directly only when it was opened by itself.
void TSdlInput::CloseDevice() {
  if (controller) SDL_GameControllerClose(controller);
  else if (joystick) SDL_JoystickClose(joystick);
  controller = nullptr;
  joystick = nullptr;
}

// Device index 0 can mean another device after a change, so the old handle is closed first. With
// no device both pointers stay null and Poll reads the keyboard alone.
void TSdlInput::OpenFirstDevice() {
  CloseDevice();
  if (!SDL_WasInit(SDL_INIT_JOYSTICK) || SDL_NumJoysticks() < 1) return;
  if (SDL_IsGameController(0)) {
    controller = SDL_GameControllerOpen(0);
    if (controller) joystick = SDL_GameControllerGetJoystick(controller);
  } else {
    joystick = SDL_JoystickOpen(0);
  }
}

namespace {

// The pad's button as the game counts them: A, B, X, Y, then the rest in
// SDL's order, the d-pad left out; 0 for the d-pad's.
int ButtonNumber(int button) {
  if (button >= SDL_CONTROLLER_BUTTON_DPAD_UP && button <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT) return 0;
  return button + 1 - (button > SDL_CONTROLLER_BUTTON_DPAD_RIGHT ? 4 : 0);
}

TRawPress PadPress(TRawPress::TKind kind, int code) {
  TRawPress p;
  p.Kind = kind;
  p.Code = code;
  return p;
}

}  // namespace

std::optional<TRawPress> TSdlInput::HandleEvent(const SDL_Event& e) {
  const auto ours = [this](SDL_JoystickID which) { return joystick && SDL_JoystickInstanceID(joystick) == which; };
  // A direction is a press as it goes from released to held.
  const auto direction = [this](TDXInputStates now, TDXInputStates among) -> std::optional<TRawPress> {
    std::optional<TRawPress> press;
    for (TDXInputState d : {isUp, isDown, isLeft, isRight}) {
      if (!among.Contains(d)) continue;
      if (now.Contains(d) && !pushed.Contains(d)) press = PadPress(TRawPress::PadDirection, d);
      if (now.Contains(d)) pushed.Include(d);
      else pushed.Exclude(d);
    }
    return press;
  };
  const auto axis = [&](int axisNumber, int value) {
    const int d = AxisDirection(value, -32768, 32767, DeadZone);
    TDXInputStates now, among;
    const TDXInputState less = axisNumber == 0 ? isLeft : isUp, more = axisNumber == 0 ? isRight : isDown;
    among.Include(less);
    among.Include(more);
    if (d < 0) now.Include(less);
    if (d > 0) now.Include(more);
    return direction(now, among);
  };
  switch (e.type) {
    case SDL_CONTROLLERBUTTONDOWN:
      if (!controller || !ours(e.cbutton.which)) break;
      switch (e.cbutton.button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadPress(TRawPress::PadDirection, isUp);
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadPress(TRawPress::PadDirection, isDown);
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadPress(TRawPress::PadDirection, isLeft);
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadPress(TRawPress::PadDirection, isRight);
        default: return PadPress(TRawPress::PadButton, ButtonNumber(e.cbutton.button));
      }
    case SDL_CONTROLLERAXISMOTION:
      if (!controller || !ours(e.caxis.which)) break;
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) return axis(0, e.caxis.value);
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) return axis(1, e.caxis.value);
      break;
    // A plain joystick's own; a controller's come as the controller's too.
    case SDL_JOYBUTTONDOWN:
      if (controller || !ours(e.jbutton.which) || e.jbutton.button >= 32) break;
      return PadPress(TRawPress::PadButton, e.jbutton.button + 1);
    case SDL_JOYAXISMOTION:
      if (controller || !ours(e.jaxis.which) || e.jaxis.axis > 1) break;
      return axis(e.jaxis.axis, e.jaxis.value);
    case SDL_JOYHATMOTION: {
      if (controller || !ours(e.jhat.which) || e.jhat.hat != 0) break;
      TDXInputStates now, among;
      for (TDXInputState d : {isUp, isDown, isLeft, isRight}) among.Include(d);
      if (e.jhat.value & SDL_HAT_UP) now.Include(isUp);
      if (e.jhat.value & SDL_HAT_DOWN) now.Include(isDown);
      if (e.jhat.value & SDL_HAT_LEFT) now.Include(isLeft);
      if (e.jhat.value & SDL_HAT_RIGHT) now.Include(isRight);
      return direction(now, among);
    }
    case SDL_KEYDOWN:
      if ((e.key.keysym.mod & KMOD_ALT) &&
          std::find(altTaken.begin(), altTaken.end(), e.key.keysym.scancode) != altTaken.end())
        windowsKeys.insert(e.key.keysym.scancode);
      break;
    case SDL_KEYUP:
      windowsKeys.erase(e.key.keysym.scancode);
      break;
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
      OpenFirstDevice();
      pushed = {};
      break;
    default:
      break;
  }
  return std::nullopt;
}

TDXInputStates TSdlInput::JoystickStates() const {
  TDXInputStates s;
  if (controller) {
    const int x = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX);
    const int y = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY);
    const int dx = AxisDirection(x, -32768, 32767, DeadZone), dy = AxisDirection(y, -32768, 32767, DeadZone);
    if (dx < 0 || SDL_GameControllerGetButton(controller, SDL_CONTROLLER_BUTTON_DPAD_LEFT)) s.Include(isLeft);
    if (dx > 0 || SDL_GameControllerGetButton(controller, SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) s.Include(isRight);
    if (dy < 0 || SDL_GameControllerGetButton(controller, SDL_CONTROLLER_BUTTON_DPAD_UP)) s.Include(isUp);
    if (dy > 0 || SDL_GameControllerGetButton(controller, SDL_CONTROLLER_BUTTON_DPAD_DOWN)) s.Include(isDown);
    // A, B, X, Y, then the rest in SDL's order, as buttons 1, 2, 3, ...
    int n = 0;
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX && n < 32; ++b) {
      if (b >= SDL_CONTROLLER_BUTTON_DPAD_UP && b <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT) continue;
      if (SDL_GameControllerGetButton(controller, static_cast<SDL_GameControllerButton>(b)))
        s.Include(static_cast<TDXInputState>(isButton1 + n));
      // Counts unpressed buttons too, so numbers stay fixed: the right shoulder, SDL's 10, is
      // button 11, and SDL's 15, just past the d-pad, is button 12.
      ++n;
    }
  } else if (joystick) {
    if (SDL_JoystickNumAxes(joystick) >= 2) {
      const int dx = AxisDirection(SDL_JoystickGetAxis(joystick, 0), -32768, 32767, DeadZone);
      const int dy = AxisDirection(SDL_JoystickGetAxis(joystick, 1), -32768, 32767, DeadZone);
      if (dx < 0) s.Include(isLeft);
      if (dx > 0) s.Include(isRight);
      if (dy < 0) s.Include(isUp);
      if (dy > 0) s.Include(isDown);
    }
    const int buttons = SDL_JoystickNumButtons(joystick);
    for (int b = 0; b < buttons && b < 32; ++b)
      if (SDL_JoystickGetButton(joystick, b)) s.Include(static_cast<TDXInputState>(isButton1 + b));
  }
  return s;
}

TDXInputStates TSdlInput::Poll() {
  TDXInputStates s;
  // Only the window in front reads its devices.
  if (!(SDL_GetWindowFlags(window.Window()) & SDL_WINDOW_INPUT_FOCUS)) return s;
  const Uint8* keys = SDL_GetKeyboardState(nullptr);
  for (int st = 0; st < MappedStates; ++st)
    for (const int code : scancodes[st]) {
      if (keys[code] && !windowsKeys.contains(code)) {
        s.Include(static_cast<TDXInputState>(st));
        break;
      }
    }
  // Set for a controller as well, so this one test covers both kinds of device.
  if (joystick) {
    SDL_JoystickUpdate();
    // The stick and d-pad move; the buttons do what the settings give them.
    // Buttons 3 and up also reach the game under their own numbers, which
    // it does not read.
    const TDXInputStates pad = JoystickStates();
    for (TDXInputState st : {isUp, isDown, isLeft, isRight})
      if (pad.Contains(st)) s.Include(st);
    // Settings count buttons from 1, hence the - 1. Pad buttons 1 and 2 get into the result only
    // through this mapping, so reassigning them takes their old action away.
    for (int st = 0; st < MappedStates; ++st)
      for (const int b : buttons[st])
        if (pad.Contains(static_cast<TDXInputState>(isButton1 + b - 1))) s.Include(static_cast<TDXInputState>(st));
    for (int b = isButton3; b < InputStateCount; ++b)
      if (pad.Contains(static_cast<TDXInputState>(b))) s.Include(static_cast<TDXInputState>(b));
  }
  return s;
}
