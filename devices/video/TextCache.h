// The texts the game's canvas and the window's overlays write, rendered once
// and kept while they keep being drawn: one cache for both, of a bounded
// number of texts, the least recently drawn going first. (A replay's line
// changes every frame; kept for ever, its texts took some 34 MB a minute.)
#pragma once

#include <cstddef>
#include <list>
#include <map>
#include <string>
#include <tuple>

#include "devices/Types.h"

struct SDL_Surface;
struct SDL_Texture;
struct SDL_Renderer;
class TFontLibrary;

struct TTextKey {
  std::string Face;
  int Points = 12;
  std::string Text;
  TColor Color = clWhite;
  TColor Back = clBlack;
  bool operator<(const TTextKey& o) const {
    return std::tie(Face, Points, Text, Color, Back) < std::tie(o.Face, o.Points, o.Text, o.Color, o.Back);
  }
};

class TTextCache {
 public:
  // More than a frame of the title, the panel and every overlay write.
  static constexpr std::size_t Kept = 128;

  explicit TTextCache(TFontLibrary& fonts) : fonts(fonts) {}
  ~TTextCache();
  TTextCache(const TTextCache&) = delete;
  TTextCache& operator=(const TTextCache&) = delete;

  // The text shaded on its back colour in the back surface's pixel format;
  // nil where the font renders nothing. Valid until the next call.
  SDL_Surface* Surface(const TTextKey& key);
  // The same as a texture of renderer, made from it once.
  SDL_Texture* Texture(const TTextKey& key, SDL_Renderer* renderer);
  // The renderer goes: its textures with it.
  void ForgetTextures();
  std::size_t Size() const { return entries.size(); }

 private:
  struct TEntry {
    SDL_Surface* Surface = nullptr;
    SDL_Texture* Texture = nullptr;
    std::list<const TTextKey*>::iterator Used;
  };
  TEntry& Find(const TTextKey& key);
  static void Free(TEntry& e);

  TFontLibrary& fonts;
  std::map<TTextKey, TEntry> entries;
  std::list<const TTextKey*> used;  // the most recently drawn first
};
