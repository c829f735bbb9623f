#include "devices/input/SdlInput.h"

#include <SDL.h>

#include "devices/video/SdlWindow.h"

namespace {

// Windows virtual-key codes of the key table, as scancodes here. Letters
// follow the keyboard layout, as the codes do.
void ScancodesOf(int vk, int out[2]) {
  out[0] = out[1] = 0;
  if (vk >= 'A' && vk <= 'Z') {
    out[0] = SDL_GetScancodeFromKey(SDLK_a + (vk - 'A'));
  } else if (vk >= '0' && vk <= '9') {
    out[0] = SDL_GetScancodeFromKey(SDLK_0 + (vk - '0'));
  } else if (vk >= 0x60 && vk <= 0x69) {
    out[0] = vk == 0x60 ? SDL_SCANCODE_KP_0 : SDL_SCANCODE_KP_1 + (vk - 0x61);
  } else {
    switch (vk) {
      case 0x20: out[0] = SDL_SCANCODE_SPACE; break;
      case 0x0D: out[0] = SDL_SCANCODE_RETURN; out[1] = SDL_SCANCODE_KP_ENTER; break;
      case 0x25: out[0] = SDL_SCANCODE_LEFT; break;
      case 0x26: out[0] = SDL_SCANCODE_UP; break;
      case 0x27: out[0] = SDL_SCANCODE_RIGHT; break;
      case 0x28: out[0] = SDL_SCANCODE_DOWN; break;
      default: break;
    }
  }
}

}  // namespace

// F11, or Alt with either Enter, pressed: fullscreen and back.
bool IsFullscreenToggle(const SDL_KeyboardEvent& k) {
  const SDL_Keycode key = k.keysym.sym;
  return k.type == SDL_KEYDOWN && !k.repeat &&
         (key == SDLK_F11 || ((k.keysym.mod & KMOD_ALT) && (key == SDLK_RETURN || key == SDLK_KP_ENTER)));
}

TSdlInput::TSdlInput(const TSdlWindow& window) : window(window) {
  for (int s = 0; s < InputStateCount; ++s) {
    int n = 0;
    for (int k = 0; k < 3; ++k) {
      int codes[2];
      ScancodesOf(DefaultKeyAssigns[s][k], codes);
      for (int c : codes)
        if (c != 0 && n < 3) scancodes[s][n++] = c;
    }
    for (; n < 4; ++n) scancodes[s][n] = 0;
  }
  OpenFirstDevice();
}

TSdlInput::~TSdlInput() { CloseDevice(); }

void TSdlInput::CloseDevice() {
  if (controller) SDL_GameControllerClose(controller);
  else if (joystick) SDL_JoystickClose(joystick);
  controller = nullptr;
  joystick = nullptr;
}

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

void TSdlInput::HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
      // The Enter of Alt+Enter is the window's until it is let go, however
      // long Alt stays with it: the one repair must not go on a toggle.
      if (IsFullscreenToggle(e.key) && e.key.keysym.sym != SDLK_F11) windowsKeys.insert(e.key.keysym.scancode);
      break;
    case SDL_KEYUP:
      windowsKeys.erase(e.key.keysym.scancode);
      break;
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
      OpenFirstDevice();
      break;
    default:
      break;
  }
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
  for (int st = 0; st < InputStateCount; ++st)
    for (int k = 0; k < 3 && scancodes[st][k] != 0; ++k) {
      const int code = scancodes[st][k];
      if (keys[code] && !windowsKeys.contains(code)) {
        s.Include(static_cast<TDXInputState>(st));
        break;
      }
    }
  if (joystick) {
    SDL_JoystickUpdate();
    s |= JoystickStates();
  }
  return s;
}
