#include "board/Request.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace {

// The next code point of UTF-8 text from i, moving i past it; none for bytes
// that are no valid UTF-8 (overlong forms, surrogates, past U+10FFFF).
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

std::optional<TPeriod> ParsePeriod(const std::string& text) {
  if (text.empty() || text == "all") return TPeriod::All;
  if (text == "week") return TPeriod::Week;
  return std::nullopt;
}

const char* PeriodName(TPeriod period) { return period == TPeriod::Week ? "week" : "all"; }

namespace {
template <class T>
std::optional<T> Whole(const std::string& text, T least, T most) {
  T v{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // Digits only, and one way of writing each number (no leading zeros).
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < least || v > most ||
      text[0] < '0' || text[0] > '9' || (text[0] == '0' && text.size() > 1))
    return std::nullopt;
  return v;
}
}  // namespace

std::optional<std::uint64_t> ParsePage(const std::string& text) {
  if (text.empty()) return 1;
  return Whole<std::uint64_t>(text, 1, PageMost);
}

std::optional<std::int64_t> ParseId(const std::string& text) {
  return Whole<std::int64_t>(text, 1, INT64_MAX);
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const auto cp = NextCodePoint(text, i);
    if (!cp) {
      ++i;
      out += "\\ufffd";
      continue;
    }
    const char32_t c = *cp;
    if (c == '"') out += "\\\"";
    else if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    // Controls, and what would close a script element or an HTML comment
    // were the text ever put in a page.
    else if (c < 0x20 || c == 0x7F || c == '<' || c == '>' || c == '&' || c == 0x2028 || c == 0x2029) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
      out += buf;
    } else {
      AppendUtf8(out, c);
    }
  }
  return out + "\"";
}

std::string UtcTime(std::int64_t t) {
  const std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

std::string RateKey(const std::string& address) {
  unsigned char bytes[16];
  if (inet_pton(AF_INET, address.c_str(), bytes) == 1) return address;
  if (inet_pton(AF_INET6, address.c_str(), bytes) != 1) return std::string();
  // An IPv4 address as IPv6 is that IPv4 address.
  static const unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  char buf[64];
  if (std::equal(mapped, mapped + 12, bytes)) {
    std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", bytes[12], bytes[13], bytes[14], bytes[15]);
    return buf;
  }
  std::snprintf(buf, sizeof buf, "%02x%02x:%02x%02x:%02x%02x:%02x%02x::/64", bytes[0], bytes[1], bytes[2], bytes[3],
                bytes[4], bytes[5], bytes[6], bytes[7]);
  return buf;
}
