#include "devices/Backend.h"

#include "devices/FontFile.h"

#include "devices/events/HeadlessEvents.h"
#include "devices/events/SdlEvents.h"
#include "devices/input/HeadlessInput.h"
#include "devices/input/SdlInput.h"
#include "devices/sound/HeadlessSound.h"
#include "devices/sound/SdlSound.h"
#include "devices/video/HeadlessDisplay.h"
#include "devices/video/SdlWindow.h"

TDevices::TStarted::TStarted(bool headless) { StartSdl(!headless); }
TDevices::TStarted::~TStarted() { StopSdl(); }

TLibraries::TLibraries() { StartSdl(false); }
TLibraries::~TLibraries() { StopSdl(); }

TDevices::TDevices(const TBackendOptions& options)
    : fontFile(JapaneseFontFileSoon(options.FontFace)), started(options.Headless) {
  Fonts.Know(options.FontFace, fontFile.get());  // no font, no game: say so before anything opens
  if (options.Headless) {
    auto d = std::make_unique<THeadlessDisplay>(Fonts);
    window = d.get();
    Display = std::move(d);
    Sound = std::make_unique<THeadlessSound>(true);  // counts as open; only notes what starts
    Input = std::make_unique<THeadlessInput>();
    Events = std::make_unique<THeadlessEvents>();
  } else {
    TWindowOptions shown = options.Window;
    shown.Page = options.Page;
    auto w = std::make_unique<TSdlWindow>(Fonts, options.Caption, shown);
    w->AlwaysDraw = options.AlwaysDraw;
    TSdlWindow& sdlWindow = *w;
    window = w.get();
    Display = std::move(w);
    if (options.Mute) Sound = std::make_unique<THeadlessSound>(false);
    else Sound = std::make_unique<TSdlSound>();
    TSdlInput* live = nullptr;
    if (options.LiveInput) {
      auto in = std::make_unique<TSdlInput>(sdlWindow, options.Keys);
      live = sdlInput = in.get();
      Input = std::move(in);
    } else {
      Input = std::make_unique<THeadlessInput>();
    }
    auto events = std::make_unique<TSdlEvents>(sdlWindow, live, options.Keys, !options.Page);
    sdlEvents = events.get();
    Events = std::move(events);
  }
  Display->KeepLastFlip(options.KeepLastFlip);
}

TDevices::~TDevices() = default;

void TDevices::SetKeys(const TSettings& keys) {
  if (sdlInput) sdlInput->SetSettings(keys);
  if (sdlEvents) sdlEvents->SetSettings(keys);
}
