#include "devices/Backend.h"

#include <SDL_image.h>

TDevices::TStarted::TStarted(bool headless) {
  if (headless) StartSdlCore();
  else StartSdlVideo();
  IMG_Init(IMG_INIT_PNG);
}

TDevices::TDevices(const TBackendOptions& options) : started(options.Headless) {
  Fonts.FileOf(options.FontFace);  // no font, no game: say so before anything opens
  if (options.Headless) {
    Display = std::make_unique<TDXDraw>(Fonts);
  } else {
    auto w = std::make_unique<TSdlDisplay>(Fonts, options.Caption, options.Window);
    w->AlwaysDraw = options.AlwaysDraw;
    window = w.get();
    Display = std::move(w);
  }
  Display->KeepLastFlip(options.KeepLastFlip);

  if (options.Headless) {
    Sound = std::make_unique<TDXSound>();
    Sound->Initialized = true;  // counts as open; only notes what starts
  } else if (options.Mute) {
    Sound = std::make_unique<TDXSound>();
  } else {
    auto s = std::make_unique<TSdlSound>();
    sdlSound = s.get();
    Sound = std::move(s);
  }
  if (window && options.LiveInput) liveInput = std::make_unique<TSdlInput>(*window, options.Keys);
}

TDevices::~TDevices() = default;

bool TDevices::PumpEvents(const TWindowKeys& keys) {
  if (!window) return true;
  // Asking the window system on every pass of a loop that runs a thousand
  // times a second costs more than all the rest of it.
  const std::uint64_t now = SdlTicks();
  if (now - lastPump < 16 && !window->EventsWaiting()) return true;
  lastPump = now;
  return PumpSdlEvents(*window, liveInput.get(), keys);
}

bool TDevices::Paused() const { return window && window->Paused(); }

void TDevices::SetPaused(bool on) {
  if (!window) return;
  window->SetPaused(on);
  if (sdlSound) sdlSound->SetPaused(on);
}

void TDevices::ToggleFullscreen() {
  if (window) window->SetFullscreen(!window->Fullscreen());
}
