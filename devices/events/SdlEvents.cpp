#include "devices/events/SdlEvents.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "devices/input/SdlInput.h"
#include "devices/video/SdlWindow.h"
#include "devices/xprobe/XServer.h"

#ifdef ZEPHRA_TEST_HOOKS
#include "testhooks/TestHooks.h"
#endif

void StartSdl(bool video) {
#ifdef SDL_VIDEO_DRIVER_X11
  // The game reads keys, never text: the input method's compose sequences,
  // thousands of lines that Xlib parses as SDL opens the display (a tenth of
  // the time to the first frame), are of no use to it. One the player names
  // is still read.
  if (video) setenv("XCOMPOSEFILE", "/dev/null", 0);
#endif
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "0");
  if (SDL_Init(0) != 0) throw std::runtime_error(std::string("cannot start SDL: ") + SDL_GetError());
  if (video) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
      throw std::runtime_error(std::string("cannot open the display: ") + SDL_GetError());
    // No joystick subsystem is no joystick: the keyboard alone plays.
    SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
  }
  IMG_Init(IMG_INIT_PNG);
}

void StopSdl() {
  IMG_Quit();
  SDL_Quit();
}

namespace {

// The action a key pressed asks for, from the player's table: those around
// the game at any time, the viewer's while a replay is watched, the best
// scores' on a live title (never with Alt, Ctrl or the system key held, and
// never a key the player gave to the game). Of two that both match, the one
// that asks for more of Alt and Shift (Shift+Tab over Tab), else the first.
// Held down, only those that repeat come again.
std::optional<TWindowKey> ActionOf(TKeySet set, const SDL_Keysym& pressed, bool repeat, const TSettings& chosen) {
  const SDL_Keycode key = pressed.sym;
  const bool alt = pressed.mod & KMOD_ALT, shift = pressed.mod & KMOD_SHIFT;
  const bool held = pressed.mod & (KMOD_ALT | KMOD_CTRL | KMOD_GUI);
  const TActionRow* best = nullptr;
  int bestMods = -1;
  for (const TActionRow& row : GameActions()) {
    if (row.When == TWhen::Game || (row.When == TWhen::Watch && set != TKeySet::Watch) ||
        (row.When == TWhen::Title && (set != TKeySet::Title || held)))
      continue;
    const int mods = Matches(chosen[row.Action], key, alt, shift);
    if (mods > bestMods) {
      best = &row;
      bestMods = mods;
    }
  }
  if (!best || (repeat && !best->Repeats)) return std::nullopt;
  // A key the player gave to the game stays the game's, even where the
  // title does not read it.
  if (best->When == TWhen::Title)
    for (const TActionRow& row : GameActions())
      if (row.When == TWhen::Game && Asks(chosen[row.Action], key, false)) return std::nullopt;
  return best->Action;
}

}  // namespace

std::uint64_t SdlTicks() {
#ifdef ZEPHRA_TEST_HOOKS
  return TestHookClock(SDL_GetTicks64());
#else
  return SDL_GetTicks64();
#endif
}

TSdlEvents::TSdlEvents(TSdlWindow& window, TSdlInput* input)
    : TSdlEvents(window, input, input ? input->Settings() : DefaultSettings()) {}

bool TSdlEvents::EventsWaiting() const {
  return window.XServer().EventsWaiting() || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

bool TSdlEvents::Pump(TWindowKeys& keys) {
  // Asking the window system on every pass of a loop that runs a thousand
  // times a second costs more than all the rest of it.
  const std::uint64_t now = SdlTicks();
  if (now - lastPump < 16 && !EventsWaiting()) return true;
  lastPump = now;
  return HandlePending(keys);
}

void TSdlEvents::Wait(int ms) {
  if (!mayWait) return;
  // On X, SDL's own wait is woken by an event it sends to the window over a
  // second connection whenever an event comes in meanwhile; when the window
  // is made anew right after (fullscreen and back while paused), that event
  // can reach the server after the window has gone, and Xlib ends the
  // program over the error. Waiting on the connection's socket tells the
  // same without sending anything.
  if (window.XServer().WaitForEvents(ms)) return;
  SDL_WaitEventTimeout(nullptr, ms);
}

bool TSdlEvents::HandlePending(TWindowKeys& keys) {
#ifdef ZEPHRA_TEST_HOOKS
  TestHookPoll();
#endif
  const TSettings& chosen = settings;
  SDL_Event e;
  bool open = true;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: open = false; break;
      case SDL_KEYDOWN: {
        if (input) input->HandleEvent(e);
        // Escape is the form's own key, whatever is held with it.
        if (e.key.keysym.sym == SDLK_ESCAPE) keys.Pressed(TWindowKey::Escape);
        else if (const auto k = ActionOf(keys.Keys(), e.key.keysym, e.key.repeat, chosen)) keys.Pressed(*k);
        break;
      }
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          window.Repaint();
        // A window made anew for fullscreen loses the focus as it goes: only
        // the window of now counts.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && e.window.windowID == SDL_GetWindowID(window.Window()))
          keys.Pressed(TWindowKey::FocusLost);
        break;
      case SDL_RENDER_DEVICE_RESET:
        window.RecreateTexture();
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        const auto kind = e.type == SDL_FINGERDOWN ? TFingerEvent::Down
                          : e.type == SDL_FINGERUP ? TFingerEvent::Up
                                                   : TFingerEvent::Move;
        keys.Finger(TFingerEvent{kind, static_cast<std::int64_t>(e.tfinger.fingerId), e.tfinger.x, e.tfinger.y});
        break;
      }
      default:
        if (input) input->HandleEvent(e);
        break;
    }
  }
  return open;
}
