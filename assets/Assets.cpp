/*
 * Fills the two picture lists and the sound list from files embedded in the program. Each loader
 * builds a path from the item's position, such as images1/00.png for the first entry, gets its
 * bytes from EmbeddedFile and adds an item made from them, so the order of the tables here has to
 * match the numbering of the files. A path that is not in the embedded table ends the load with an
 * exception, and the items added before it stay in the list. A sound reaches its device through
 * the list that owns it.
 */
#include "assets/Assets.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>

#include "assets/Embedded.h"

namespace {

struct PictureEntry {
  const char* Name;
  int PatternWidth, PatternHeight;
  TColor TransparentColor;
};

// The sprite pictures, in list order. Every one is drawn with its
// transparent colour; the two shot pictures are keyed on white.
const PictureEntry ImageList1Entries[] = {
    {"弾", 8, 8, clWhite},
    {"プレイヤー", 22, 29, clBlack},
    {"敵弾", 8, 8, clBlack},
    {"敵１", 32, 32, clBlack},
    {"敵２", 32, 32, clBlack},
    {"敵３", 32, 32, clBlack},
    {"ボス１", 96, 96, clBlack},
    {"背景", 4, 4, clBlack},
    {"ミサイル", 21, 29, clBlack},
    {"敵４", 32, 64, clBlack},
    {"ボス２", 128, 320, clBlack},
    {"弾小", 6, 7, clWhite},
    {"pow", 32, 16, clBlack},
    {"beam", 8, 32, clBlack},
    {"sky", 0, 0, clBlack},
};

// The sounds, in list order.
const char* const WaveList1Names[] = {"弾", "爆発", "PowerUp", "beam", "Pin"};

constexpr int BackgroundStrips = 18;

// The index is padded to two digits: folder waves, index 3 and ext wav give waves/03.wav.
std::string DataPath(const char* folder, int index, const char* ext) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%s/%02d.%s", folder, index, ext);
  return buf;
}

}  // namespace

// The sizes are compared first because std::equal reads as many characters of b as a has. The
// lambda takes unsigned char since std::tolower is undefined for negative values other than EOF.
bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// A linear search for an exact match, letter case included. The span points at the table's own
// bytes; nothing is copied.
std::span<const std::uint8_t> EmbeddedFile(const char* path) {
  for (std::size_t i = 0; i < EmbeddedFileCount; ++i)
    if (std::strcmp(EmbeddedFiles[i].Path, path) == 0) return {EmbeddedFiles[i].Data, EmbeddedFiles[i].Size};
  throw std::runtime_error(std::string("asset not carried in the program: ") + path);
}

TPictureCollectionItem::TPictureCollectionItem(std::string name, std::span<const std::uint8_t> png,
                                               const std::string& what, int patternWidth, int patternHeight,
                                               bool transparent, TColor transparentColor)
    : Name(std::move(name)),
      PatternWidth(patternWidth),
      PatternHeight(patternHeight),
      Transparent(transparent),
      TransparentColor(transparentColor),
      picture(std::make_unique<TPicture>(png, what, patternWidth, patternHeight, transparent, transparentColor)) {}

// Does nothing while the owning list has no sound device attached.
void TWaveCollectionItem::Play(bool /*Wait: the game never waits*/) {
  if (owner.DXSound) owner.DXSound->Play(*this);
}

void LoadImageList1(TDXImageList& list) {
  int index = 0;
  for (const auto& e : ImageList1Entries) {
    const auto path = DataPath("images1", index++, "png");
    list.Items.Add(std::make_unique<TPictureCollectionItem>(e.Name, EmbeddedFile(path.c_str()), path, e.PatternWidth,
                                                            e.PatternHeight, true, e.TransparentColor));
  }
}

void LoadImageList2(TDXImageList& list) {
  // Named "18" down to "01": index i shows the strip named 18 - i.
  for (int i = 0; i < BackgroundStrips; ++i) {
    char name[4];
    std::snprintf(name, sizeof name, "%02d", BackgroundStrips - i);
    const auto path = DataPath("images2", i, "png");
    list.Items.Add(
        std::make_unique<TPictureCollectionItem>(name, EmbeddedFile(path.c_str()), path, 0, 0, false, clBlack));
  }
}

// Each item keeps a reference to list.Items, so the list must stay at its address while its sounds
// are in use.
void LoadWaveList1(TDXWaveList& list) {
  int index = 0;
  for (const char* name : WaveList1Names) {
    const auto path = DataPath("waves", index++, "wav");
    list.Items.Add(std::make_unique<TWaveCollectionItem>(list.Items, name, EmbeddedFile(path.c_str()), path));
  }
}
