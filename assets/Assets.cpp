#include "assets/Assets.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>

#include "assets/Embedded.h"
#include "devices/Display.h"
#include "devices/Sound.h"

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

std::string DataPath(const char* folder, int index, const char* ext) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%s/%02d.%s", folder, index, ext);
  return buf;
}

SDL_Surface* DecodePicture(const std::string& path, bool transparent, TColor key) {
  const auto bytes = EmbeddedFile(path.c_str());
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  SDL_Surface* decoded = rw ? IMG_LoadPNG_RW(rw) : nullptr;
  if (rw) SDL_RWclose(rw);
  if (!decoded) throw std::runtime_error("cannot decode picture " + path + ": " + IMG_GetError());
  // The back surface's own format, so a sprite draw is a plain keyed copy.
  SDL_Surface* picture = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGB888, 0);
  SDL_FreeSurface(decoded);
  if (!picture) throw std::runtime_error("cannot convert picture " + path + ": " + SDL_GetError());
  if (transparent) {
    SDL_SetColorKey(picture, SDL_TRUE, key);
    SDL_SetSurfaceRLE(picture, 1);
  }
  return picture;
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

template <class Items>
auto* FindByName(const Items& items, const std::string& name) {
  for (const auto& item : items)
    if (SameNameIgnoringCase(item->Name, name)) return item.get();
  return static_cast<decltype(items.front().get())>(nullptr);
}

}  // namespace

std::span<const std::uint8_t> EmbeddedFile(const char* path) {
  for (std::size_t i = 0; i < EmbeddedFileCount; ++i)
    if (std::strcmp(EmbeddedFiles[i].Path, path) == 0) return {EmbeddedFiles[i].Data, EmbeddedFiles[i].Size};
  throw std::runtime_error(std::string("asset not carried in the program: ") + path);
}

TPictureCollectionItem::TPictureCollectionItem(std::string name, SDL_Surface* picture, int patternWidth,
                                               int patternHeight, bool transparent, TColor transparentColor)
    : Name(std::move(name)),
      PatternWidth(patternWidth),
      PatternHeight(patternHeight),
      Transparent(transparent),
      TransparentColor(transparentColor),
      picture(picture) {}

TPictureCollectionItem::~TPictureCollectionItem() { SDL_FreeSurface(picture); }

int TPictureCollectionItem::PictureWidth() const { return picture->w; }
int TPictureCollectionItem::PictureHeight() const { return picture->h; }

int TPictureCollectionItem::PatternCount() const {
  return (PictureWidth() / Width()) * (PictureHeight() / Height());
}

TRect TPictureCollectionItem::PatternRect(int k) const {
  const int columns = PictureWidth() / Width();
  const int left = (k % columns) * Width();
  const int top = (k / columns) * Height();
  return {left, top, left + Width(), top + Height()};
}

void TPictureCollectionItem::Draw(TDirectDrawSurface& dest, int x, int y, int k) const {
  const TRect r = PatternRect(k);
  SDL_Rect src{r.Left, r.Top, Width(), Height()};
  SDL_Rect dst{x, y, Width(), Height()};
  SDL_BlitSurface(picture, &src, dest.Handle(), &dst);
}

TPictureCollectionItem& TPictureCollection::operator[](int index) const {
  if (index < 0 || index >= Count())
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
  return *items[static_cast<std::size_t>(index)];
}

TPictureCollectionItem& TPictureCollection::Find(const std::string& name) const {
  if (auto* item = FindByName(items, name)) return *item;
  throw std::runtime_error("Image '" + name + "' not found");
}

TWaveCollectionItem::TWaveCollectionItem(TWaveCollection& owner, std::string name, int sampleRate,
                                         std::vector<std::uint8_t> samples, std::span<const std::uint8_t> file)
    : Name(std::move(name)), SampleRate(sampleRate), Samples(std::move(samples)), File(file), owner(owner) {}

void TWaveCollectionItem::Play(bool /*Wait: the game never waits*/) {
  if (owner.DXSound) owner.DXSound->Play(*this);
}

TWaveCollectionItem& TWaveCollection::operator[](int index) const {
  if (index < 0 || index >= Count())
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
  return *items[static_cast<std::size_t>(index)];
}

TWaveCollectionItem& TWaveCollection::Find(const std::string& name) const {
  if (auto* item = FindByName(items, name)) return *item;
  throw std::runtime_error("Wave '" + name + "' not found");
}

void LoadImageList1(TDXImageList& list) {
  int index = 0;
  for (const auto& e : ImageList1Entries) {
    const auto path = DataPath("images1", index++, "png");
    list.Items.Add(std::make_unique<TPictureCollectionItem>(
        e.Name, DecodePicture(path, true, e.TransparentColor), e.PatternWidth, e.PatternHeight, true,
        e.TransparentColor));
  }
}

void LoadImageList2(TDXImageList& list) {
  // Named "18" down to "01": index i shows the strip named 18 - i.
  for (int i = 0; i < BackgroundStrips; ++i) {
    char name[4];
    std::snprintf(name, sizeof name, "%02d", BackgroundStrips - i);
    list.Items.Add(std::make_unique<TPictureCollectionItem>(name, DecodePicture(DataPath("images2", i, "png"), false, 0),
                                                            0, 0, false, clBlack));
  }
}

void LoadWaveList1(TDXWaveList& list) {
  int index = 0;
  for (const char* name : WaveList1Names) {
    const auto path = DataPath("waves", index++, "wav");
    const auto file = EmbeddedFile(path.c_str());
    SDL_AudioSpec format;
    Uint8* buf = nullptr;
    Uint32 len = 0;
    SDL_RWops* rw = SDL_RWFromConstMem(file.data(), static_cast<int>(file.size()));
    if (!rw || !SDL_LoadWAV_RW(rw, 1, &format, &buf, &len))
      throw std::runtime_error("cannot decode sound " + path + ": " + SDL_GetError());
    const bool pcm8mono = format.format == AUDIO_U8 && format.channels == 1;
    std::vector<std::uint8_t> samples(buf, buf + len);
    SDL_FreeWAV(buf);
    if (!pcm8mono) throw std::runtime_error("sound " + path + " is not 8-bit unsigned mono PCM");
    list.Items.Add(std::make_unique<TWaveCollectionItem>(list.Items, name, format.freq, std::move(samples), file));
  }
}
