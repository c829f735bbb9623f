#include "devices/BoardChoice.h"

#include <algorithm>
#include <cctype>
#include <string_view>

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


namespace {

bool Digits(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// Four numbers from 0 to 255 between dots, none with a leading zero.
bool IsIpv4(const std::string& host, int& first) {
  std::size_t from = 0;
  for (int part = 0; part < 4; ++part) {
    const std::size_t dot = part < 3 ? host.find('.', from) : host.size();
    if (dot == std::string::npos) return false;
    const std::string n = host.substr(from, dot - from);
    if (!Digits(n) || n.size() > 3 || (n.size() > 1 && n[0] == '0') || std::stoi(n) > 255) return false;
    if (part == 0) first = std::stoi(n);
    from = dot + 1;
  }
  return true;
}

// Labels of letters, digits and inner hyphens, between single dots.
bool IsDnsName(const std::string& host) {
  std::size_t from = 0;
  while (from <= host.size()) {
    const std::size_t dot = std::min(host.find('.', from), host.size());
    const std::string label = host.substr(from, dot - from);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (char c : label)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
    from = dot + 1;
  }
  return host.size() <= 253;
}

bool IsPathCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("-._~/%!$&'()*+,;=:").find(c) !=
                                                             std::string_view::npos;
}

}  // namespace

std::optional<std::string> CheckBoardAddress(const std::string& text, std::string& why) {
  const auto fail = [&](std::string what) {
    why = std::move(what);
    return std::nullopt;
  };
  const std::size_t sep = text.find("://");
  std::string scheme = sep == std::string::npos ? "" : text.substr(0, sep);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != "https" && scheme != "http") return fail("a board's address starts with https://");
  const std::size_t hostAt = sep + 3;
  const std::size_t pathAt = std::min(text.find('/', hostAt), text.size());
  const std::string authority = text.substr(hostAt, pathAt - hostAt);
  std::string path = text.substr(pathAt);
  if (authority.find('@') != std::string::npos) return fail("a board's address names no user");
  std::string host, port;
  if (!authority.empty() && authority[0] == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string::npos) return fail("an IPv6 address is closed by ']'");
    host = authority.substr(0, close + 1);
    const std::string inner = host.substr(1, host.size() - 2);
    if (inner.empty() || inner.find_first_not_of("0123456789abcdefABCDEF:.") != std::string::npos)
      return fail("'" + host + "' is no IPv6 address");
    if (close + 1 < authority.size()) {
      if (authority[close + 1] != ':') return fail("a port follows the host after ':'");
      port = authority.substr(close + 2);
      if (port.empty()) return fail("a port is a number from 1 to 65535");
    }
  } else {
    const std::size_t colon = authority.find(':');
    host = authority.substr(0, colon);
    if (colon != std::string::npos) {
      port = authority.substr(colon + 1);
      if (port.empty()) return fail("a port is a number from 1 to 65535");
    }
  }
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  int first = -1;
  const bool ipv4 = IsIpv4(host, first);
  if (host.empty() || (host[0] != '[' && !ipv4 && !IsDnsName(host)))
    return fail("'" + host + "' is no host name");
  if (!port.empty() && (!Digits(port) || port.size() > 5 || std::stoi(port) < 1 || std::stoi(port) > 65535))
    return fail("a port is a number from 1 to 65535, not '" + port + "'");
  for (char c : path)
    if (!IsPathCharacter(c)) return fail("a board's address has no query, fragment or space in its path");
  const bool loopback = host == "localhost" || (ipv4 && first == 127) || host == "[::1]";
  if (scheme == "http" && !loopback)
    return fail("a board's address is https:// (http:// only to this machine: a name is never sent in the clear)");
  if (path.empty() || path.back() != '/') path += '/';
  return scheme + "://" + host + (port.empty() ? "" : ":" + port) + path;
}
