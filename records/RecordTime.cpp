#include "records/RecordTime.h"

#include <cstdint>
#include <cstdio>

namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar (the
// civil-from-days rule, run backwards), without the C library's zone.
std::int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = static_cast<int>(y - era * 400);
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

std::tm UtcOf(std::time_t t) {
  std::tm out{};
#ifdef _WIN32
  gmtime_s(&out, &t);
#else
  gmtime_r(&t, &out);
#endif
  return out;
}

std::string Format(const char* format, const std::tm& tm) {
  char out[64];
  return std::string(out, std::strftime(out, sizeof out, format, &tm));
}

// The six fields of a date and time, read from text shaped like shape
// ('9' a digit, anything else itself, 'Y' 'M' 'D' 'h' 'm' 's' the digits of
// each field).
bool ReadShaped(const std::string& text, const char* shape, std::tm& tm) {
  int fields[6] = {};
  const char* const names = "YMDhms";
  std::size_t i = 0;
  for (; shape[i]; ++i) {
    if (i >= text.size()) return false;
    const char c = text[i];
    if (const char* f = std::char_traits<char>::find(names, 6, shape[i])) {
      if (c < '0' || c > '9') return false;
      int& v = fields[f - names];
      v = v * 10 + (c - '0');
    } else if (c != shape[i]) {
      return false;
    }
  }
  if (i != text.size()) return false;
  tm = {};
  tm.tm_year = fields[0] - 1900;
  tm.tm_mon = fields[1] - 1;
  tm.tm_mday = fields[2];
  tm.tm_hour = fields[3];
  tm.tm_min = fields[4];
  tm.tm_sec = fields[5];
  return fields[1] >= 1 && fields[1] <= 12 && fields[2] >= 1 && fields[2] <= 31 && fields[3] <= 23 &&
         fields[4] <= 59 && fields[5] <= 60;
}

std::time_t FromUtc(const std::tm& tm) {
  const std::int64_t days = DaysFromCivil(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return static_cast<std::time_t>(days * 86400 + tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec);
}

std::optional<std::time_t> FromLocal(std::tm tm) {
  tm.tm_isdst = -1;  // the zone's rule for that day says
  const std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  return t;
}

}  // namespace

std::string UtcStem(std::time_t t) { return Format("%Y-%m-%dT%H%M%SZ", UtcOf(t)); }

std::string UtcWhen(std::time_t t) { return Format("%Y-%m-%dT%H:%M:%SZ", UtcOf(t)); }

std::optional<std::time_t> StemTime(const std::string& stem) {
  std::tm tm;
  if (ReadShaped(stem, "YYYY-MM-DDThhmmssZ", tm)) return FromUtc(tm);
  if (ReadShaped(stem, "YYYY-MM-DD_hhmmss", tm)) return FromLocal(tm);
  return std::nullopt;
}

std::optional<std::time_t> WhenTime(const std::string& when) {
  std::tm tm;
  if (ReadShaped(when, "YYYY-MM-DDThh:mm:ssZ", tm)) return FromUtc(tm);
  if (ReadShaped(when, "YYYY-MM-DD hh:mm:ss", tm)) return FromLocal(tm);
  return std::nullopt;
}

std::string LocalTime(const char* format, std::time_t t) {
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &t);
#else
  localtime_r(&t, &local);
#endif
  return Format(format, local);
}
