#include "sprites/U_Sub.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// Views rather than copies: the practice menu splits the whole stage script
// at every start, and the enemies split a line of theirs every few frames.
std::string_view Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Characters, not bytes: a line of one Japanese character is one character.
std::size_t CharacterCount(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

void SplitLine(const std::string& line, TLineFields& fields) {
  const std::string_view trimmed = Trim(line);
  for (auto& f : fields) f.clear();
  if (CharacterCount(trimmed) < 2) return;
  if (trimmed.starts_with("//")) return;
  std::size_t start = 0;
  for (auto& field : fields) {
    const std::size_t comma = trimmed.find(',', start);
    if (comma == std::string_view::npos) {
      field.assign(trimmed.substr(start));
      return;
    }
    field.assign(Trim(trimmed.substr(start, comma - start)));
    start = comma + 1;
  }
}

int StrToIntDef(const std::string& text, int Default) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  const char* first = text.data() + i;
  const char* last = text.data() + text.size();
  bool negative = false;
  if (first != last && (*first == '+' || *first == '-')) {
    negative = *first == '-';
    ++first;
  }
  if (first == last || *first == '+' || *first == '-') return Default;
  std::uint32_t magnitude = 0;
  const auto [end, ec] = std::from_chars(first, last, magnitude);
  // The whole text must be digits, so even a trailing blank gives Default.
  if (ec != std::errc() || end != last) return Default;
  if (negative) {
    if (magnitude > 2147483648u) return Default;
    // Negated in 64 bits, because 2147483648 fits an int only as a negative.
    return static_cast<int>(-static_cast<std::int64_t>(magnitude));
  }
  if (magnitude > 2147483647u) return Default;
  return static_cast<int>(magnitude);
}

long double GetAngle(long double Y, long double X) { return std::atan2(Y, X); }

double GetAimX(double x1, double y1, double x2, double y2) {
  // From (0, 0) to (3, 4) the parts are about 2.4 and 3.2. For equal points the angle is 0, so the
  // aim is 4 along X.
  const double theta = static_cast<double>(GetAngle(static_cast<long double>(y2) - y1, static_cast<long double>(x2) - x1));
  return static_cast<double>(4.0L * std::cos(static_cast<long double>(theta)));
}

double GetAimY(double x1, double y1, double x2, double y2) {
  const double theta = static_cast<double>(GetAngle(static_cast<long double>(y2) - y1, static_cast<long double>(x2) - x1));
  return static_cast<double>(4.0L * std::sin(static_cast<long double>(theta)));
}
