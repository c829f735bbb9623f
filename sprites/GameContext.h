// What the game's sprites share with the form that runs them: its picture
// and sound lists, the score, the ship's centre and the state of the game.
// The enemies, the ship and the background reach the form through this
// header alone, never by including the form.
#pragma once

#include <cstdint>
#include <string>

class TPictureCollection;
class TPictureCollectionItem;
class TWaveCollection;

// The globals of the form's unit, read and written only on the game thread.
extern double PlayerX, PlayerY;  // the ship's centre, where enemies aim
extern std::int32_t Score;
extern std::uint8_t GameState;

constexpr std::uint8_t gsTitle = 0, gsPlay = 1, gsReset = 3;

// Puts them back as a program starts with them: a form made anew in the
// same program (a replay gone back to its start, a new game after a replay
// watched) must not see the last one's score or ship.
void ResetGameContext();

// The lists of the form that is running, set by the form for its lifetime.
struct TGameLists {
  const TPictureCollection* Pictures = nullptr;  // the sprites' pictures
  const TPictureCollection* Strips = nullptr;    // the city strips under them
  const TWaveCollection* Waves = nullptr;        // with the sound device they play on
};
extern TGameLists GameLists;

// A sprite picture by name (letter case ignored) or by list index, and a
// city strip by index; each throws as its list does when there is none.
TPictureCollectionItem& Picture(const std::string& name);
TPictureCollectionItem& Picture(int index);
TPictureCollectionItem& Strip(int index);

// Plays a wave of the form's list by name, while the sound device is open.
void PlayWave(const char* name);

// The ship is lost: the next frame goes back to the title.
inline void EndGame() { GameState = gsReset; }
