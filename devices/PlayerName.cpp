#include "devices/PlayerName.h"

namespace {

bool IsSpace(char32_t c) {
  return c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Characters a name may not hold: controls, the invisible ones that format
// or join text or turn its direction, fillers that draw as nothing, private
// use and noncharacters.
bool IsHidden(char32_t c) {
  struct Range {
    char32_t From, To;
  };
  static const Range hidden[] = {
      {0x00, 0x1F},       {0x7F, 0x9F},       {0xAD, 0xAD},       {0x34F, 0x34F},     {0x61C, 0x61C},
      {0x115F, 0x1160},   {0x17B4, 0x17B5},   {0x180B, 0x180F},   {0x200B, 0x200F},   {0x2028, 0x202E},
      {0x2060, 0x206F},   {0x3164, 0x3164},   {0xE000, 0xF8FF},   {0xFDD0, 0xFDEF},   {0xFE00, 0xFE0F},
      {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFFF},   {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
      {0xF0000, 0x10FFFF}};
  for (const Range& r : hidden)
    if (c >= r.From && c <= r.To) return true;
  return (c & 0xFFFE) == 0xFFFE;  // U+nFFFE and U+nFFFF
}

}  // namespace

std::optional<char32_t> NextCodePoint(const std::string& s, std::size_t& i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  int extra;
  char32_t cp;
  if (c < 0x80) {
    ++i;
    return c;
  } else if ((c & 0xE0) == 0xC0) {
    extra = 1;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3;
    cp = c & 0x07;
  } else {
    return std::nullopt;
  }
  if (i + static_cast<std::size_t>(extra) >= s.size()) return std::nullopt;
  for (int k = 1; k <= extra; ++k) {
    if ((b(i + static_cast<std::size_t>(k)) & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b(i + static_cast<std::size_t>(k)) & 0x3F);
  }
  static const char32_t least[] = {0, 0x80, 0x800, 0x10000};
  if (cp < least[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  i += static_cast<std::size_t>(extra) + 1;
  return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::size_t CodePoints(const std::string& s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++n)
    if (!NextCodePoint(s, i)) ++i;
  return n;
}

std::string WithoutLast(const std::string& s) {
  std::size_t last = 0;
  for (std::size_t i = 0; i < s.size();) {
    last = i;
    if (!NextCodePoint(s, i)) ++i;
  }
  return s.substr(0, last);
}

std::optional<std::string> CleanName(const std::string& raw, std::string& why) {
  std::string out;
  std::size_t count = 0;
  bool space = false;
  for (std::size_t i = 0; i < raw.size();) {
    const auto cp = NextCodePoint(raw, i);
    if (!cp) {
      why = "the name is not text (UTF-8)";
      return std::nullopt;
    }
    if (IsSpace(*cp) || *cp == '\t') {
      space = !out.empty();
      continue;
    }
    if (IsHidden(*cp)) {
      why = "the name holds a control or invisible character";
      return std::nullopt;
    }
    if (space) {
      out += ' ';
      ++count;
      space = false;
    }
    AppendUtf8(out, *cp);
    if (++count > NameMost) {
      why = "the name is longer than " + std::to_string(NameMost) + " characters";
      return std::nullopt;
    }
  }
  if (out.empty()) {
    why = "a name is needed (1 to " + std::to_string(NameMost) + " characters)";
    return std::nullopt;
  }
  return out;
}
