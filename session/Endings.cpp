// What a session of live games offers once a game has ended: the name of a
// game that entered the best scores, and a continue as practice from where
// the game was lost.
#include <deque>

#include "records/Records.h"
#include "session/Run.h"

void TSession::SetUpEndings(TRun& r) {
  if (offer) keys.Remove(*offer);
  offer.reset();
  if (nameEntry) nameEntry->Follow(&r.form.Lifecycle);
  if (options) options->Follow(&r.form.Lifecycle);
  if (!r.menu) return;
  offer = std::make_unique<TContinueOffer>(
      layer, [this] { return run ? &run->form : nullptr; }, r.menu->Points(),
      [this] { return ShownKey(settings[TAction::Continue]); });
  offer->Follow(&r.form.Lifecycle);
  offer->OnContinue = [this](const TContinueOffer::TOffer& o) { StartContinue(o); };
  keys.Push(*offer);
}

// The name typed for a game that ended: into its replay and its entry, and
// kept as the name the next one starts from.
void TSession::NameGame(TPlayerRecords::TGameId id, const std::string& was, const std::string& name) {
  if (name != was && records) {
    records->NameGame(id, name);
    if (lastKept && lastKept->Id == id) {
      lastKept->Text = SetReplayName(lastKept->Text, name);
      lastKept->Entry.Name = name;
    }
  }
  if (!name.empty() && name != settings.Name) {
    TSettings next = settings;
    next.Name = name;
    ApplySettings(next);
  }
}

// The title's practice choice is moved to the point and the volley as the
// player would move it (a press and a let-go each step), then fire: the
// game starts there as a practice.
void TSession::StartContinue(const TContinueOffer::TOffer& o) {
  if (!run || !run->menu || titleInput.Playing()) return;
  const TPracticeMenu& menu = *run->menu;
  // A direction is taken from the second title frame on, let go first.
  std::deque<TDXInputStates> polls(2);
  const auto press = [&polls](TDXInputState d) {
    TDXInputStates on;
    on.Include(d);
    polls.push_back(on);
    polls.push_back({});
  };
  std::size_t at = menu.PointIndex();
  int level = menu.Level();
  if (at != o.Point) level = o.Point == 0 ? 1 : menu.Points()[o.Point].DefaultLevel();
  for (; at < o.Point; ++at) press(isDown);
  for (; at > o.Point; --at) press(isUp);
  for (; level < o.Level; ++level) press(isRight);
  for (; level > o.Level; --level) press(isLeft);
  TDXInputStates fire;
  fire.Include(isButton1);
  polls.push_back(fire);
  titleInput.Play(std::move(polls));
  continuing = o;
}
