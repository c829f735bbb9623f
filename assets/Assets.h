// The picture and sound lists: every picture and sound of the game, carried
// inside the program and decoded once at start-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "devices/Types.h"

struct SDL_Surface;
class TDirectDrawSurface;
class TDXSound;

class TPictureCollectionItem {
 public:
  TPictureCollectionItem(std::string name, SDL_Surface* picture, int patternWidth, int patternHeight,
                         bool transparent, TColor transparentColor);
  ~TPictureCollectionItem();
  TPictureCollectionItem(const TPictureCollectionItem&) = delete;
  TPictureCollectionItem& operator=(const TPictureCollectionItem&) = delete;

  const std::string Name;
  const int PatternWidth, PatternHeight;  // 0: the whole picture
  const bool Transparent;
  const TColor TransparentColor;

  int PictureWidth() const;
  int PictureHeight() const;
  // One pattern's size.
  int Width() const { return PatternWidth > 0 ? PatternWidth : PictureWidth(); }
  int Height() const { return PatternHeight > 0 ? PatternHeight : PictureHeight(); }
  int PatternCount() const;
  // Counted left to right, then top to bottom.
  TRect PatternRect(int k) const;

  // Copies pattern k with its top-left corner at (x, y), clipped to the
  // surface, leaving out the transparent colour.
  void Draw(TDirectDrawSurface& dest, int x, int y, int k) const;

  SDL_Surface* Picture() const { return picture; }

 private:
  SDL_Surface* picture;  // in the back surface's format, colour key set
};

class TPictureCollection {
 public:
  int Count() const { return static_cast<int>(items.size()); }
  TPictureCollectionItem& operator[](int index) const;
  // By name, letter case ignored; throws "Image '%s' not found".
  TPictureCollectionItem& Find(const std::string& name) const;
  void Add(std::unique_ptr<TPictureCollectionItem> item) { items.push_back(std::move(item)); }

 private:
  std::vector<std::unique_ptr<TPictureCollectionItem>> items;
};

class TWaveCollection;

class TWaveCollectionItem {
 public:
  TWaveCollectionItem(TWaveCollection& owner, std::string name, int sampleRate,
                      std::vector<std::uint8_t> samples, std::span<const std::uint8_t> file);

  const std::string Name;
  const int SampleRate;
  const std::vector<std::uint8_t> Samples;  // 8-bit unsigned, mono
  const std::span<const std::uint8_t> File;  // the WAV file as carried
  const bool Looped = false;
  const int MaxPlayingCount = 0;

  // Starts the sound once from its beginning; never waits for its end.
  void Play(bool Wait);

 private:
  TWaveCollection& owner;
};

class TWaveCollection {
 public:
  TDXSound* DXSound = nullptr;
  int Count() const { return static_cast<int>(items.size()); }
  TWaveCollectionItem& operator[](int index) const;
  // By name, letter case ignored; throws "Wave '%s' not found".
  TWaveCollectionItem& Find(const std::string& name) const;
  void Add(std::unique_ptr<TWaveCollectionItem> item) { items.push_back(std::move(item)); }

 private:
  std::vector<std::unique_ptr<TWaveCollectionItem>> items;
};

struct TDXImageList {
  TPictureCollection Items;
};

struct TDXWaveList {
  TWaveCollection Items;
};

// Fills the three lists from the pictures and sounds carried in the program.
void LoadImageList1(TDXImageList& list);
void LoadImageList2(TDXImageList& list);
void LoadWaveList1(TDXWaveList& list);
