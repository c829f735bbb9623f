/*
 * Playing notes the name, then starts a voice; uninitialized, it does neither.
 */
#include "devices/Sound.h"

#include "assets/Assets.h"

void TDXSound::Play(TWaveCollectionItem& item) {
  if (!Initialized) return;
  started.push_back(item.Name);
  StartVoice(item);
}
