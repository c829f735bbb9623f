#include "devices/SdlBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "assets/Assets.h"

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

// A GL renderer that Mesa draws on the CPU (no graphics card, or a virtual
// display) costs several times what SDL's own software renderer does.
bool DrawsOnTheCpu(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned);
  auto glGetString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned GL_RENDERER_NAME = 0x1F01;
  const unsigned char* name = glGetString ? glGetString(GL_RENDERER_NAME) : nullptr;
  if (!name) return false;
  const std::string n(reinterpret_cast<const char*>(name));
  return n.find("llvmpipe") != std::string::npos || n.find("softpipe") != std::string::npos ||
         n.find("swrast") != std::string::npos;
}

}  // namespace

void StartSdlCore() {
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "0");
  if (SDL_Init(0) != 0) throw std::runtime_error(std::string("cannot start SDL: ") + SDL_GetError());
}

void StartSdlVideo() {
  StartSdlCore();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    throw std::runtime_error(std::string("cannot open the display: ") + SDL_GetError());
  // No joystick subsystem is no joystick: the keyboard alone plays.
  SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
}

std::uint64_t SdlTicks() { return SDL_GetTicks64(); }
void SdlDelay(std::uint32_t ms) { SDL_Delay(ms); }

TSdlDisplay::TSdlDisplay(TFontLibrary& fonts, const char* caption, const TWindowOptions& options)
    : TDXDraw(fonts) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // nearest neighbour
  const int scale = options.Scale < 1 ? 1 : options.Scale;
  const int w = SurfaceWidth * scale, h = SurfaceHeight * scale;
  int x = 203, y = 481;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 &&
      (x + w > usable.x + usable.w || y + h > usable.y + usable.h)) {
    x = SDL_WINDOWPOS_CENTERED;
    y = SDL_WINDOWPOS_CENTERED;
  }
  Uint32 flags = SDL_WINDOW_SHOWN;
  if (options.Fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window = SDL_CreateWindow(caption, x, y, w, h, flags);
  if (!window) throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
  renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
  if (renderer && DrawsOnTheCpu(renderer)) {
    SDL_DestroyRenderer(renderer);
    renderer = nullptr;
  }
  if (!renderer) {
    // Straight into the window's own pixels, without a GL layer between.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!renderer) throw std::runtime_error(std::string("cannot draw into the window: ") + SDL_GetError());
  SDL_RenderSetLogicalSize(renderer, SurfaceWidth, SurfaceHeight);
  SDL_RenderSetIntegerScale(renderer, SDL_TRUE);
  RecreateTexture();
  if (!texture) throw std::runtime_error(std::string("cannot create the window's picture: ") + SDL_GetError());
}

void TSdlDisplay::RecreateTexture() {
  if (texture) SDL_DestroyTexture(texture);
  texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, SurfaceWidth,
                              SurfaceHeight);
}

TSdlDisplay::~TSdlDisplay() {
  if (texture) SDL_DestroyTexture(texture);
  if (renderer) SDL_DestroyRenderer(renderer);
  if (window) SDL_DestroyWindow(window);
}

bool TSdlDisplay::CanDraw() const {
  if (!texture) return false;  // lost with the graphics device
  return Initialized && (AlwaysDraw || !(SDL_GetWindowFlags(window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)));
}

void TSdlDisplay::HideCursor() { SDL_ShowCursor(SDL_DISABLE); }

void TSdlDisplay::Present(SDL_Surface* surface) {
  SDL_UpdateTexture(texture, nullptr, surface->pixels, surface->pitch);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, nullptr);
  SDL_RenderPresent(renderer);  // waits for the vertical blank
}

TSdlInput::TSdlInput(SDL_Window* window) : window(window) {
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
  if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS)) return s;
  const Uint8* keys = SDL_GetKeyboardState(nullptr);
  for (int st = 0; st < InputStateCount; ++st)
    for (int k = 0; k < 3 && scancodes[st][k] != 0; ++k)
      if (keys[scancodes[st][k]]) {
        s.Include(static_cast<TDXInputState>(st));
        break;
      }
  if (joystick) {
    SDL_JoystickUpdate();
    s |= JoystickStates();
  }
  return s;
}

TSdlSound::TSdlSound() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  allocatedChannels = Mix_AllocateChannels(16);
  Initialized = true;
}

TSdlSound::~TSdlSound() {
  if (!Initialized) return;
  Mix_HaltChannel(-1);
  for (auto& [item, v] : voices)
    if (v.chunk) Mix_FreeChunk(v.chunk);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void TSdlSound::StartVoice(TWaveCollectionItem& item) {
  Voices& v = voices[&item];
  if (!v.chunk) {
    SDL_RWops* rw = SDL_RWFromConstMem(item.File.data(), static_cast<int>(item.File.size()));
    v.chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (!v.chunk) return;
  }
  int channel = -1;
  for (int c : v.channels)
    if (!Mix_Playing(c)) {
      channel = c;
      break;
    }
  if (channel < 0) {
    // No free voice of this sound: add one. There is no limit.
    if (usedChannels >= allocatedChannels) allocatedChannels = Mix_AllocateChannels(allocatedChannels * 2);
    channel = usedChannels++;
    v.channels.push_back(channel);
  }
  Mix_PlayChannel(channel, v.chunk, 0);
}

bool PumpSdlEvents(TSdlDisplay& display, TSdlInput* input, const std::function<void(int)>& keyDown) {
  SDL_Event e;
  bool open = true;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: open = false; break;
      case SDL_KEYDOWN:
        if (e.key.keysym.sym == SDLK_ESCAPE && keyDown) keyDown(27);
        break;
      case SDL_RENDER_DEVICE_RESET:
        display.RecreateTexture();
        break;
      default:
        if (input) input->HandleEvent(e);
        break;
    }
  }
  return open;
}
