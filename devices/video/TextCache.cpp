#include "devices/video/TextCache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include "devices/Display.h"

TTextCache::~TTextCache() {
  for (auto& [key, e] : entries) Free(e);
}

void TTextCache::Free(TEntry& e) {
  if (e.Texture) SDL_DestroyTexture(e.Texture);
  if (e.Surface) SDL_FreeSurface(e.Surface);
  e.Texture = nullptr;
  e.Surface = nullptr;
}

TTextCache::TEntry& TTextCache::Find(const TTextKey& key) {
  if (auto it = entries.find(key); it != entries.end()) {
    used.splice(used.begin(), used, it->second.Used);
    return it->second;
  }
  if (entries.size() >= Kept) {
    auto last = entries.find(*used.back());
    Free(last->second);
    used.pop_back();
    entries.erase(last);
  }
  auto sdl = [](TColor c) { return SDL_Color{Uint8(c >> 16), Uint8(c >> 8), Uint8(c), 255}; };
  TEntry e;
  if (SDL_Surface* shaded =
          TTF_RenderUTF8_Shaded(fonts.Open(key.Face, key.Points), key.Text.c_str(), sdl(key.Color), sdl(key.Back))) {
    e.Surface = SDL_ConvertSurfaceFormat(shaded, SDL_PIXELFORMAT_RGB888, 0);
    SDL_FreeSurface(shaded);
  }
  auto [it, added] = entries.emplace(key, e);
  used.push_front(&it->first);
  it->second.Used = used.begin();
  return it->second;
}

SDL_Surface* TTextCache::Surface(const TTextKey& key) { return Find(key).Surface; }

SDL_Texture* TTextCache::Texture(const TTextKey& key, SDL_Renderer* renderer) {
  TEntry& e = Find(key);
  if (!e.Texture && e.Surface) e.Texture = SDL_CreateTextureFromSurface(renderer, e.Surface);
  return e.Texture;
}

void TTextCache::ForgetTextures() {
  for (auto& [key, e] : entries)
    if (e.Texture) {
      SDL_DestroyTexture(e.Texture);
      e.Texture = nullptr;
    }
}
