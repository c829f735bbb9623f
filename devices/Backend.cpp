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
    Sound = std::make_unique<TSdlSound>();
  }
  if (window && options.LiveInput) liveInput = std::make_unique<TSdlInput>(*window);
}

TDevices::~TDevices() = default;

bool TDevices::PumpEvents(const TWindowKeys& keys) {
  return !window || PumpSdlEvents(*window, liveInput.get(), keys);
}
