// The player's games sent to the board of best games they chose, with the
// place each takes shown on the title (submit/BoardSender.h).
#include "records/ScoreTable.h"
#include "session/Session.h"

void TSession::StartSending() {
  if (!settings.SendsGames() || !host.BoardLink) return;
  boardLink = host.BoardLink();
  sender = std::make_unique<TBoardSender>(*records, *boardLink, settings.Board, settings.Name);
  sender->OnTrouble = [this](const TTrouble& t) { Tell(t); };
  boardPlace = std::make_unique<TBoardPlace>(layer);
  sender->OnEntered = [this](const TBoardAnswer& a) {
    std::string place = "BOARD " + PlaceText(static_cast<int>(a.Place));
    if (a.WeekPlace) place += ", week " + PlaceText(static_cast<int>(a.WeekPlace));
    boardPlace->Entered(place, a.Name + "  " + std::to_string(a.Score));
  };
}
