#include "devices/BoardChoice.h"

#include <algorithm>
#include <cctype>
#include <string_view>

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
