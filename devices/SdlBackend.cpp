#include "devices/SdlBackend.h"

#if defined(__linux__)
#include <poll.h>
#endif

#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_syswm.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#ifdef ZEPHRA_TEST_HOOKS
#include "testhooks/TestHooks.h"
#endif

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

// What the X server offers, read through the Xlib that SDL has loaded
// already: whether the window manager keeps the fullscreen promise of the
// EWMH, and whether GL could reach a graphics device at all (without DRI,
// Mesa draws on the CPU, slower than SDL's own software renderer, and
// finding that out by making a GL renderer costs a third of a second).
struct TXServer {
  bool ManagerFullscreen = true;
  bool DirectRendering = true;
  int Connection = -1;  // the socket its events come through
};

TXServer AskXServer(SDL_Window* window) {
  TXServer x;
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return x;
  x.Connection = ConnectionNumber(info.info.x11.display);
  void* lib = SDL_LoadObject("libX11.so.6");
  if (!lib) return x;
  using InternAtom = Atom (*)(Display*, const char*, Bool);
  using GetProperty = int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                              unsigned long*, unsigned char**);
  using Free = int (*)(void*);
  using RootOf = Window (*)(Display*);
  using QueryExtension = Bool (*)(Display*, const char*, int*, int*, int*);
  auto internAtom = reinterpret_cast<InternAtom>(SDL_LoadFunction(lib, "XInternAtom"));
  auto getProperty = reinterpret_cast<GetProperty>(SDL_LoadFunction(lib, "XGetWindowProperty"));
  auto xfree = reinterpret_cast<Free>(SDL_LoadFunction(lib, "XFree"));
  auto rootOf = reinterpret_cast<RootOf>(SDL_LoadFunction(lib, "XDefaultRootWindow"));
  auto queryExtension = reinterpret_cast<QueryExtension>(SDL_LoadFunction(lib, "XQueryExtension"));
  if (internAtom && getProperty && xfree && rootOf && queryExtension) {
    Display* d = info.info.x11.display;
    auto windowProperty = [&](Window w, const char* name, std::vector<unsigned long>& out) {
      out.clear();
      const Atom atom = internAtom(d, name, True);
      if (atom == None) return;
      Atom type = None;
      int format = 0;
      unsigned long count = 0, left = 0;
      unsigned char* data = nullptr;
      if (getProperty(d, w, atom, 0, 1024, False, AnyPropertyType, &type, &format, &count, &left, &data) ==
              Success &&
          data && format == 32) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        out.assign(values, values + count);
      }
      if (data) xfree(data);
    };
    // A manager that follows the EWMH names a window of its own on the
    // root, which names itself again, and lists what it supports.
    std::vector<unsigned long> check, again, supported;
    windowProperty(rootOf(d), "_NET_SUPPORTING_WM_CHECK", check);
    if (!check.empty()) windowProperty(check[0], "_NET_SUPPORTING_WM_CHECK", again);
    windowProperty(rootOf(d), "_NET_SUPPORTED", supported);
    const Atom fullscreen = internAtom(d, "_NET_WM_STATE_FULLSCREEN", True);
    x.ManagerFullscreen = !check.empty() && again == check && fullscreen != None &&
                          std::find(supported.begin(), supported.end(), fullscreen) != supported.end();
    int op, event, error;
    x.DirectRendering = queryExtension(d, "DRI3", &op, &event, &error) || queryExtension(d, "DRI2", &op, &event, &error);
  }
  SDL_UnloadObject(lib);
#else
  (void)window;
#endif
  return x;
}

// Without a sound card, ALSA writes eight lines of its own to stderr while
// SDL looks for a device; one line of ours says what matters. SDL loads
// ALSA itself, so its error handler is reached the same way.
#if defined(__linux__)
void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}
#endif

void QuietSoundLibraries() {
  SDL_LogSetPriority(SDL_LOG_CATEGORY_AUDIO, SDL_LOG_PRIORITY_CRITICAL);
#if defined(__linux__)
  static void* alsa = SDL_LoadObject("libasound.so.2");  // kept loaded: the handler must stay
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (alsa)
    if (auto set = reinterpret_cast<SetHandler>(SDL_LoadFunction(alsa, "snd_lib_error_set_handler")))
      set(SilentAlsaError);
#endif
}

// The largest whole scale up to wanted at which the picture fits the
// screen's usable area; at least 1.
int FittingScale(int wanted) {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return wanted;
  int s = wanted;
  while (s > 1 && (SurfaceWidth * s > usable.w || SurfaceHeight * s > usable.h)) --s;
  return s;
}

// The word shown over the playfield while the game is paused, centred on
// it (the playfield is the picture's left 480 x 480) on a black box a few
// pixels wider.
constexpr const char* PauseWordText = "PAUSE";
constexpr int PauseWordPoints = 12;
SDL_Rect PauseBox(int w, int h) { return SDL_Rect{240 - w / 2 - 6, 240 - h / 2 - 4, w + 12, h + 8}; }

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

std::uint64_t SdlTicks() {
#ifdef ZEPHRA_TEST_HOOKS
  return TestHookClock(SDL_GetTicks64());
#else
  return SDL_GetTicks64();
#endif
}
void SdlDelay(std::uint32_t ms) { SDL_Delay(ms); }

TSdlDisplay::TSdlDisplay(TFontLibrary& fonts, const char* caption, const TWindowOptions& options)
    : TDXDraw(fonts), fonts(fonts), caption(caption), face(options.Face) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // nearest neighbour
  const int wanted = options.Scale < 1 ? 1 : options.Scale;
  scale = FittingScale(wanted);
  if (scale < wanted)
    std::fprintf(stderr, "zephra: --scale %d does not fit the screen; showing the picture at scale %d\n", wanted,
                 scale);
  windowX = 203;
  windowY = 481;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 &&
      (windowX + SurfaceWidth * scale > usable.x + usable.w || windowY + SurfaceHeight * scale > usable.y + usable.h)) {
    windowX = SDL_WINDOWPOS_CENTERED;
    windowY = SDL_WINDOWPOS_CENTERED;
  }
  OpenWindow(false);
  const TXServer x = AskXServer(window);
  managerFullscreen = x.ManagerFullscreen;
  softwareFirst = !x.DirectRendering;
  connection = x.Connection;
#ifdef __EMSCRIPTEN__
  // In a browser the page scales the canvas; the picture goes into it
  // straight from memory, where the pixels stay exactly the game's.
  softwareFirst = true;
#endif
  if (options.Fullscreen && !managerFullscreen) {
    CloseWindow();
    OpenWindow(true);
  } else {
    if (options.Fullscreen) SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    fullscreen = options.Fullscreen;
  }
  Show();
}

void TSdlDisplay::OpenWindow(bool fill) {
  Uint32 flags = SDL_WINDOW_HIDDEN;
  int x = windowX, y = windowY, w = SurfaceWidth * scale, h = SurfaceHeight * scale;
  if (fill) {
    // A window of the screen's size that no manager moves or decorates.
    SDL_Rect screen{0, 0, w, h};
    SDL_GetDisplayBounds(0, &screen);
    x = screen.x;
    y = screen.y;
    w = screen.w;
    h = screen.h;
    flags |= SDL_WINDOW_BORDERLESS;
    SDL_SetHint(SDL_HINT_X11_FORCE_OVERRIDE_REDIRECT, "1");
  }
  window = SDL_CreateWindow(caption.c_str(), x, y, w, h, flags);
  SDL_SetHint(SDL_HINT_X11_FORCE_OVERRIDE_REDIRECT, "0");
  if (!window) throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
  fullscreen = fill;
}

void TSdlDisplay::Show() {
  if (!softwareFirst) {
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (renderer && DrawsOnTheCpu(renderer)) {
      SDL_DestroyRenderer(renderer);
      renderer = nullptr;
      softwareFirst = true;
    }
  }
  if (renderer) {
    SDL_RenderSetLogicalSize(renderer, SurfaceWidth, SurfaceHeight);
    SDL_RenderSetIntegerScale(renderer, SDL_TRUE);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    RecreateTexture();
    if (!texture) throw std::runtime_error(std::string("cannot create the window's picture: ") + SDL_GetError());
  } else {
    // Without a graphics device the picture goes straight into the
    // window's own pixels: no renderer, no texture, one copy a frame.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!SDL_GetWindowSurface(window))
      throw std::runtime_error(std::string("cannot draw into the window: ") + SDL_GetError());
  }
  SDL_ShowWindow(window);
  SDL_RaiseWindow(window);
}

void TSdlDisplay::CloseWindow() {
  if (pauseWord) SDL_FreeSurface(pauseWord);
  pauseWord = nullptr;
  borderedW = borderedH = borderedScale = 0;
  if (pauseText) SDL_DestroyTexture(pauseText);
  if (texture) SDL_DestroyTexture(texture);
  if (renderer) SDL_DestroyRenderer(renderer);
  if (window) SDL_DestroyWindow(window);
  pauseText = nullptr;
  texture = nullptr;
  renderer = nullptr;
  window = nullptr;
}

void TSdlDisplay::SetFullscreen(bool on) {
  if (on == fullscreen) return;
  if (managerFullscreen) {
    SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    fullscreen = on;
  } else {
    // No manager to ask: the window is made anew, filling the screen or
    // back where it was.
    CloseWindow();
    OpenWindow(on);
    Show();
  }
  Repaint();
}

void TSdlDisplay::SetPaused(bool on) {
  paused = on;
  Repaint();
}

void TSdlDisplay::RecreateTexture() {
  if (texture) SDL_DestroyTexture(texture);
  if (pauseText) SDL_DestroyTexture(pauseText);
  pauseText = nullptr;
  texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, SurfaceWidth,
                              SurfaceHeight);
  // Between two ticks the back surface holds the last picture flipped.
  SDL_Surface* back = Surface().Handle();
  if (texture) SDL_UpdateTexture(texture, nullptr, back->pixels, back->pitch);
}

TSdlDisplay::~TSdlDisplay() { CloseWindow(); }

bool TSdlDisplay::EventsWaiting() const {
#if defined(__linux__)
  if (connection >= 0) {
    pollfd p{connection, POLLIN, 0};
    return poll(&p, 1, 0) > 0 || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
#endif
  return true;
}

bool TSdlDisplay::CanDraw() const {
  if (renderer && !texture) return false;  // lost with the graphics device
  return Initialized && (AlwaysDraw || !(SDL_GetWindowFlags(window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)));
}

void TSdlDisplay::HideCursor() { SDL_ShowCursor(SDL_DISABLE); }

void TSdlDisplay::Present(const TDirectDrawSurface& back) {
  SDL_Surface* surface = back.Handle();
  if (texture) SDL_UpdateTexture(texture, nullptr, surface->pixels, surface->pitch);
  Repaint();
}

SDL_Surface* TSdlDisplay::PauseWord() {
  if (!pauseWord && !face.empty()) {
    TTF_Font* font = fonts.Open(face, PauseWordPoints);
    if (SDL_Surface* word = TTF_RenderUTF8_Shaded(font, PauseWordText, SDL_Color{255, 255, 255, 255},
                                                  SDL_Color{0, 0, 0, 255})) {
      pauseWord = SDL_ConvertSurfaceFormat(word, SDL_PIXELFORMAT_RGB888, 0);
      SDL_FreeSurface(word);
    }
  }
  return pauseWord;
}

void TSdlDisplay::PaintWindowPixels() {
  SDL_Surface* out = SDL_GetWindowSurface(window);
  if (!out) return;
  // The largest whole scale that fits, centred; the black around it is
  // laid once for each size of the window.
  const int s = std::max(1, std::min(out->w / SurfaceWidth, out->h / SurfaceHeight));
  SDL_Rect dst{(out->w - SurfaceWidth * s) / 2, (out->h - SurfaceHeight * s) / 2, SurfaceWidth * s, SurfaceHeight * s};
  if (borderedW != out->w || borderedH != out->h || borderedScale != s) {
    SDL_FillRect(out, nullptr, 0);
    borderedW = out->w;
    borderedH = out->h;
    borderedScale = s;
  }
  SDL_Surface* back = Surface().Handle();
  if (s == 1 && back->format->format == out->format->format && out->w >= SurfaceWidth && out->h >= SurfaceHeight &&
      !SDL_MUSTLOCK(out)) {
    // Row by row with the C library's copy: SDL's own copy of rows whose
    // length is not a multiple of 16 bytes moves 8 bytes at a time, and
    // took half of the whole program's time.
    const std::size_t bytes = static_cast<std::size_t>(SurfaceWidth) * 4;
    for (int y = 0; y < SurfaceHeight; ++y)
      std::memcpy(static_cast<Uint8*>(out->pixels) + (dst.y + y) * out->pitch + dst.x * 4,
                  static_cast<const Uint8*>(back->pixels) + y * back->pitch, bytes);
  } else if (s == 1) {
    SDL_BlitSurface(back, nullptr, out, &dst);
  } else {
    SDL_BlitScaled(back, nullptr, out, &dst);
  }
  if (paused)
    if (SDL_Surface* word = PauseWord()) {
      const SDL_Rect box = PauseBox(word->w, word->h);
      SDL_Rect onWindow{dst.x + box.x * s, dst.y + box.y * s, box.w * s, box.h * s};
      SDL_FillRect(out, &onWindow, 0);
      SDL_Rect text{dst.x + (240 - word->w / 2) * s, dst.y + (240 - word->h / 2) * s, word->w * s, word->h * s};
      SDL_BlitScaled(word, nullptr, out, &text);
    }
  SDL_UpdateWindowSurface(window);
}

void TSdlDisplay::Repaint() {
  if (!renderer) {
    PaintWindowPixels();
    return;
  }
  if (!texture) return;
  // Only a picture that leaves a border needs the black around it.
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer, &w, &h);
  if (w != SurfaceWidth * scale || h != SurfaceHeight * scale) SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, nullptr);
  if (paused && !pauseText)
    if (SDL_Surface* word = PauseWord()) pauseText = SDL_CreateTextureFromSurface(renderer, word);
  if (paused && pauseText) {
    int tw = 0, th = 0;
    SDL_QueryTexture(pauseText, nullptr, nullptr, &tw, &th);
    const SDL_Rect box = PauseBox(tw, th);
    const SDL_Rect text{240 - tw / 2, 240 - th / 2, tw, th};
    SDL_RenderFillRect(renderer, &box);
    SDL_RenderCopy(renderer, pauseText, nullptr, &text);
  }
  SDL_RenderPresent(renderer);  // waits for the vertical blank
}

TSdlInput::TSdlInput(const TSdlDisplay& display) : display(display) {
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
  if (!(SDL_GetWindowFlags(display.Window()) & SDL_WINDOW_INPUT_FOCUS)) return s;
  const Uint8* keys = SDL_GetKeyboardState(nullptr);
  // Alt+Enter switches the window to fullscreen and back; its Enter
  // repairs nothing.
  const bool alt = keys[SDL_SCANCODE_LALT] || keys[SDL_SCANCODE_RALT];
  for (int st = 0; st < InputStateCount; ++st)
    for (int k = 0; k < 3 && scancodes[st][k] != 0; ++k) {
      const int code = scancodes[st][k];
      if (alt && (code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER)) continue;
      if (keys[code]) {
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

TSdlSound::TSdlSound() {
  QuietSoundLibraries();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    if (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    std::fputs("zephra: no sound device: playing silent\n", stderr);
    return;
  }
  allocatedChannels = Mix_AllocateChannels(16);
  Initialized = true;
  SDL_AddEventWatch(WatchDevice, this);
}

void TSdlSound::SetPaused(bool on) {
  if (!Initialized) return;
  if (on) Mix_Pause(-1);
  else Mix_Resume(-1);
}

TSdlSound::~TSdlSound() {
  SDL_DelEventWatch(WatchDevice, this);
  Close();
}

int TSdlSound::WatchDevice(void* self, SDL_Event* e) {
  // Only output is opened, so any output device lost is the mixer's.
  if (e->type == SDL_AUDIODEVICEREMOVED && !e->adevice.iscapture) static_cast<TSdlSound*>(self)->lost = true;
  return 0;
}

void TSdlSound::Close() {
  if (!Initialized) return;
  Initialized = false;
  Mix_HaltChannel(-1);
  for (auto& [wave, v] : voices)
    if (v.chunk) Mix_FreeChunk(v.chunk);
  voices.clear();
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void TSdlSound::StartVoice(TWave& wave) {
  if (lost) {
    // A lost device never ends its voices, so every sound would take a new
    // one: stop here and play silent.
    Close();
    std::fprintf(stderr, "zephra: sound device lost: playing silent\n");
    return;
  }
  Voices& v = voices[&wave];
  if (!v.chunk) {
    SDL_RWops* rw = SDL_RWFromConstMem(wave.File.data(), static_cast<int>(wave.File.size()));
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

namespace {

void HandOnFinger(const SDL_Event& e, const TWindowKeys& keys) {
  if (!keys.Finger) return;
  const auto kind = e.type == SDL_FINGERDOWN ? TFingerEvent::Down
                    : e.type == SDL_FINGERUP ? TFingerEvent::Up
                                             : TFingerEvent::Move;
  keys.Finger(TFingerEvent{kind, static_cast<std::int64_t>(e.tfinger.fingerId), e.tfinger.x, e.tfinger.y});
}

}  // namespace

bool PumpSdlEvents(TSdlDisplay& display, TSdlInput* input, const TWindowKeys& keys) {
#ifdef ZEPHRA_TEST_HOOKS
  TestHookPoll();
#endif
  SDL_Event e;
  bool open = true;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: open = false; break;
      case SDL_KEYDOWN: {
        const SDL_Keycode key = e.key.keysym.sym;
        const bool alt = e.key.keysym.mod & KMOD_ALT;
        if (key == SDLK_ESCAPE) {
          if (keys.KeyDown) keys.KeyDown(27);
        } else if (e.key.repeat) {
          // A held key toggles once.
        } else if (key == SDLK_p || key == SDLK_PAUSE) {
          if (keys.TogglePause) keys.TogglePause();
        } else if (key == SDLK_F11 || (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER))) {
          if (keys.ToggleFullscreen) keys.ToggleFullscreen();
        }
        break;
      }
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          display.Repaint();
        break;
      case SDL_RENDER_DEVICE_RESET:
        display.RecreateTexture();
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP:
        HandOnFinger(e, keys);
        break;
      default:
        if (input) input->HandleEvent(e);
        break;
    }
  }
  return open;
}
