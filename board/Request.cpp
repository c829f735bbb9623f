#include "board/Request.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <ctime>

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
