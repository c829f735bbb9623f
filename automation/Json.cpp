#include "automation/Json.h"

#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

// fmt finds the shortest digits that read back to the same double; they are
// laid out here the way the traces have always shown them: plain decimal
// unless the exponent form is shorter (a tie goes to plain decimal), an
// exponent with its sign and at least two digits, and whole numbers with
// every digit of their exact value.
void AppendJsonNumber(std::string& out, double v) {
  // JSON has no infinity and no NaN; null is what JavaScript writes for them.
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  if (std::signbit(v)) out += '-';
  const double a = std::fabs(v);
  char text[64];
  const char* const end = fmt::format_to_n(text, sizeof text, "{}", a).out;

  // fmt writes either d.ddd or d.ddde±x; gather the digits and where the
  // point falls, so that the value is 0.DIGITS * 10^point.
  char digits[32];
  int n = 0, point = -1;
  const char* p = text;
  for (; p != end && *p != 'e'; ++p) {
    if (*p == '.') point = n;
    else digits[n++] = *p;
  }
  if (point < 0) point = n;
  if (p != end) point += std::atoi(std::string(p + 1, end).c_str());
  int first = 0;
  while (first < n && digits[first] == '0') ++first, --point;
  while (n > first && digits[n - 1] == '0') --n;
  if (first == n) {  // zero
    out += '0';
    return;
  }
  const char* d = digits + first;
  n -= first;
  const int exp10 = point - 1;  // the value is d[0].d[1..] * 10^exp10

  const int exponentDigits = std::abs(exp10) >= 100 ? 3 : 2;
  const int scientific = n + (n > 1 ? 1 : 0) + 2 + exponentDigits;
  const int plain = exp10 >= 0 ? (n > exp10 + 1 ? n + 1 : exp10 + 1) : n + 1 - exp10;
  if (plain <= scientific) {
    if (exp10 >= n - 1) {
      // A whole number: its exact digits, which for the largest ones go on
      // past the shortest digits.
      fmt::format_to(std::back_inserter(out), "{:.0f}", a);
    } else if (exp10 >= 0) {
      out.append(d, exp10 + 1);
      out += '.';
      out.append(d + exp10 + 1, n - exp10 - 1);
    } else {
      out += "0.";
      out.append(-exp10 - 1, '0');
      out.append(d, n);
    }
    return;
  }
  out += d[0];
  if (n > 1) {
    out += '.';
    out.append(d + 1, n - 1);
  }
  fmt::format_to(std::back_inserter(out), "e{}{:02}", exp10 < 0 ? '-' : '+', std::abs(exp10));
}
