// What the sprite tests ask of a scene: how often a sound started, which
// children of a kind a sprite has, whether a sprite is still among them.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "sprites/U_Sprite.h"

inline int CountOf(const std::vector<std::string>& sounds, const std::string& name) {
  return static_cast<int>(std::count(sounds.begin(), sounds.end(), name));
}

template <class T>
std::vector<T*> ChildrenOf(TSprite* parent) {
  std::vector<T*> found;
  for (TSprite* s : parent->ChildList())
    if (auto* t = dynamic_cast<T*>(s)) found.push_back(t);
  return found;
}

inline bool InTree(TSprite* parent, const TSprite* s) {
  const auto& c = parent->ChildList();
  return std::find(c.begin(), c.end(), s) != c.end();
}
