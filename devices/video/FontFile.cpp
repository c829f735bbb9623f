#include "devices/FontFile.h"

#include <stdexcept>

#if ZEPHRA_FONTCONFIG

#include <fontconfig/fontconfig.h>

std::string JapaneseFontFile(const std::string& face) {
  if (!FcInit()) throw std::runtime_error("fontconfig could not be initialised");
  FcPattern* pat = FcPatternCreate();
  for (const char* family : {face.c_str(), "MS Gothic", "IPAGothic"})
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  FcPatternDestroy(pat);
  std::string file;
  if (match) {
    FcChar8* path = nullptr;
    FcCharSet* chars = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch &&
        FcPatternGetCharSet(match, FC_CHARSET, 0, &chars) == FcResultMatch &&
        FcCharSetHasChar(chars, 0x30B7) && FcCharSetHasChar(chars, 0xFF3A))
      file = reinterpret_cast<const char*>(path);
    FcPatternDestroy(match);
  }
  if (file.empty())
    throw std::runtime_error("no Japanese gothic font found for '" + face +
                             "' (install fonts-ipafont-gothic)");
  return file;
}

std::future<std::string> JapaneseFontFileSoon(const std::string& face) {
  return std::async(std::launch::async, [face] { return JapaneseFontFile(face); });
}

#else

#include <SDL.h>

#ifndef ZEPHRA_FONT_FILE
#define ZEPHRA_FONT_FILE "ipag.ttf"
#endif

// The game ships one face and uses it for every name.
std::string JapaneseFontFile(const std::string&) {
  std::string file = ZEPHRA_FONT_FILE;
  if (char* base = SDL_GetBasePath()) {
    file = base + file;
    SDL_free(base);
  }
  SDL_RWops* probe = SDL_RWFromFile(file.c_str(), "rb");
  if (!probe) throw std::runtime_error("the font file " + file + " is missing");
  SDL_RWclose(probe);
  return file;
}

std::future<std::string> JapaneseFontFileSoon(const std::string& face) {
  return std::async(std::launch::deferred, [face] { return JapaneseFontFile(face); });
}

#endif
