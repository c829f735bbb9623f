// The player's settings in a session of live games: the options screen
// over the title and the pause, and each change it makes applied at once
// and saved.
#include "session/Run.h"

void TSession::SetUpOptions() {
  TOptionsPlace place;
  place.Page = host.Page;
  place.MuteGiven = o.Mute;
  place.ScaleGiven = o.Scale.has_value();
  place.FullscreenGiven = o.Fullscreen;
  place.SyncGiven = o.SyncRefresh;
  place.RotateGiven = o.Rotate.has_value();
  options = std::make_unique<TOptionsScreen>(
      layer, controls, devices.Window(), place, [this] { return settings; },
      [this](const TSettings& next) { ApplySettings(next); }, [this] { return host.SettingsTrouble(); });
  // Above the best scores' table: its keys, while it is up; a name typed
  // above it.
  keys.Push(*options);
  nameEntry = std::make_unique<TNameEntry>(layer, controls, devices.Window());
  keys.Push(*nameEntry);
  options->OnName = [this] {
    nameEntry->Open(settings.Name, [this](const std::string& name) {
      TSettings next = settings;
      next.Name = name;
      ApplySettings(next);
      options->Refresh();
    });
  };
  controls.OnMute = [this] {
    TSettings next = settings;
    next.Mute = !next.Mute;
    ApplySettings(next);
    if (options->IsOpen()) options->Refresh();
  };
}

void TSession::OpenOptions(bool fingers) {
  if (!options || viewer || options->IsOpen()) return;
  options->Take(TWindowKey::Options);
  if (fingers) options->UseFingers();
}

void TSession::CloseOptions() {
  if (options) options->Close();
}

bool TSession::OptionsOpen() const { return options && options->IsOpen(); }

void TSession::ApplySettings(const TSettings& next) {
  const std::vector<std::string> changed = ChangedSettings(settings, next);
  if (changed.empty()) return;
  const TSettings was = settings;
  settings = next;
  if (host.SaveSettings) host.SaveSettings(settings, changed);
  devices.SetKeys(settings);
  autoFire.SetRate(settings.AutoFire);
  touchInput.SetFireRate(settings.TouchAutoFire);
  controls.FocusPause = settings.FocusPause && !replay && !o.Headless;
  devices.Sound->SetVolume(settings.Mute ? 0 : settings.Volume);
  // What the command line asked for holds for this run.
  TWindow& window = devices.Window();
  if (!o.Scale) window.SetScale(settings.Scale);
  window.SetScaling(settings.Scaling);
  if (!o.Fullscreen && was.Fullscreen != settings.Fullscreen) window.SetFullscreen(settings.Fullscreen);
  if (!o.Rotate && was.Rotation != settings.Rotation) window.SetRotation(settings.Rotation);
  if (records) records->SetKeepGames(settings.KeepGames);
  if (run && run->keeper) run->keeper->PlayerName = settings.Name;
  // The games that end from now on go to the board under the name given;
  // a board and a name given at last start the sending.
  if (sender && !settings.Name.empty()) sender->SetName(settings.Name);
  else if (!sender && records && was.Name != settings.Name) StartSending();
  RemakeHints();
}

void TSession::RemakeHints() {
  if (board) board->SetKeysHint(TableHint(settings));
  if (!run) return;
  TRun& r = *run;
  if (r.keyHints) r.keyHints = std::make_unique<TKeyHints>(layer, settings, controls.EscapeEnds);
  if (r.repairSign) r.repairSign = std::make_unique<TRepairSign>(layer, FirstKeyName(settings[TAction::Repair]));
  if (r.menuView) r.menuView = std::make_unique<TPracticeMenuView>(layer, *r.menu, PracticeKeys(), VolleyKeys());
}
