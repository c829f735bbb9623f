// The picture and sound lists: every picture and sound of the game, carried
// inside the program; a picture is decoded when it is first needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "devices/Picture.h"
#include "devices/Sound.h"
#include "devices/Types.h"

class TDirectDrawSurface;
class TDXSound;

// Names compare with the letter case of ASCII letters ignored.
bool SameNameIgnoringCase(const std::string& a, const std::string& b);

// A list of named items, owned, in the order added.
template <class Item>
class TNamedItems {
 public:
  int Count() const { return static_cast<int>(items.size()); }
  Item& operator[](int index) const {
    if (index < 0 || index >= Count())
      throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return *items[static_cast<std::size_t>(index)];
  }
  // By name, letter case ignored; throws "<Kind> '<name>' not found".
  Item& Find(const std::string& name) const {
    for (const auto& item : items)
      if (SameNameIgnoringCase(item->Name, name)) return *item;
    throw std::runtime_error(std::string(kind) + " '" + name + "' not found");
  }
  void Add(std::unique_ptr<Item> item) { items.push_back(std::move(item)); }

 protected:
  explicit TNamedItems(const char* kind) : kind(kind) {}

 private:
  const char* kind;
  std::vector<std::unique_ptr<Item>> items;
};

class TPictureCollectionItem {
 public:
  // Decodes the PNG file png; what names it in the error thrown when it
  // cannot be decoded.
  TPictureCollectionItem(std::string name, std::span<const std::uint8_t> png, const std::string& what,
                         int patternWidth, int patternHeight, bool transparent, TColor transparentColor);

  const std::string Name;
  const int PatternWidth, PatternHeight;  // 0: the whole picture
  const bool Transparent;
  const TColor TransparentColor;

  int PictureWidth() const { return picture->PictureWidth(); }
  int PictureHeight() const { return picture->PictureHeight(); }
  // One pattern's size.
  int Width() const { return picture->Width(); }
  int Height() const { return picture->Height(); }
  int PatternCount() const { return picture->PatternCount(); }
  // Counted left to right, then top to bottom.
  TRect PatternRect(int k) const { return picture->PatternRect(k); }

  // Copies pattern k with its top-left corner at (x, y), clipped to the
  // surface, leaving out the transparent colour.
  void Draw(TDirectDrawSurface& dest, int x, int y, int k) const { picture->Draw(dest, x, y, k); }

  const TPicture& Picture() const { return *picture; }

 private:
  std::unique_ptr<TPicture> picture;
};

class TPictureCollection : public TNamedItems<TPictureCollectionItem> {
 public:
  TPictureCollection() : TNamedItems("Image") {}
};

class TWaveCollection;

class TWaveCollectionItem : public TWave {
 public:
  // Decodes the WAV file; what names it in the error thrown when it cannot
  // be, or is not 8-bit unsigned mono PCM.
  TWaveCollectionItem(TWaveCollection& owner, std::string name, std::span<const std::uint8_t> file,
                      const std::string& what)
      : TWave(std::move(name), file, what), owner(owner) {}

  const bool Looped = false;
  const int MaxPlayingCount = 0;

  // Starts the sound once from its beginning; never waits for its end.
  void Play(bool Wait);

 private:
  TWaveCollection& owner;
};

class TWaveCollection : public TNamedItems<TWaveCollectionItem> {
 public:
  TWaveCollection() : TNamedItems("Wave") {}
  TDXSound* DXSound = nullptr;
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
