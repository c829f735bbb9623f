/*
 * Holds the game state shared by the form and the sprites, and passes lookups on to the lists in
 * GameLists. Resetting clears ship, score and state but leaves those pointers, which every lookup
 * needs set first.
 */
#include "sprites/GameContext.h"

#include "assets/Assets.h"
#include "devices/Sound.h"

double PlayerX = 0.0, PlayerY = 0.0;
std::int32_t Score = 0;
std::uint8_t GameState = 0;
TGameLists GameLists;

void ResetGameContext() {
  PlayerX = PlayerY = 0.0;
  Score = 0;
  GameState = gsTitle;
}

TPictureCollectionItem& Picture(const std::string& name) { return GameLists.Pictures->Find(name); }
TPictureCollectionItem& Picture(int index) { return (*GameLists.Pictures)[index]; }
TPictureCollectionItem& Strip(int index) { return (*GameLists.Strips)[index]; }

void PlayWave(const char* name) {
  const TWaveCollection& waves = *GameLists.Waves;
  if (waves.DXSound && waves.DXSound->Initialized) waves.Find(name).Play(false);
}
