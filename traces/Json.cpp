#include "traces/Json.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

// Dragonbox (as fmt carries it) finds the shortest digits that read back to
// the same double; they are laid out here the way the traces have always
// shown them: plain decimal unless the exponent form is shorter (a tie goes
// to plain decimal), an exponent with its sign and at least two digits, and
// whole numbers with every digit of their exact value.
//
// The digits are asked of fmt's Dragonbox itself, an inner part of fmt,
// because neither public way to them fits the browser build: its C++
// library (Emscripten's libc++) has no std::to_chars for doubles, and fmt's
// formatting functions bring their format-string parser and writers for
// every other type along, some 55 KB of what the page downloads. They are
// the digits fmt's "{}" always gave these traces.
void AppendJsonNumber(std::string& out, double v) {
  // JSON has no infinity and no NaN; null is what JavaScript writes for them.
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  if (std::signbit(v)) out += '-';
  const double a = std::fabs(v);
  // The value is DIGITS * 10^exponent; zero comes back as 0 * 10^0.
  const auto shortest = fmt::detail::dragonbox::to_decimal(a);
  if (shortest.significand == 0) {
    out += '0';
    return;
  }
  std::uint64_t significand = shortest.significand;
  int exponent = shortest.exponent;
  while (significand % 10 == 0) {
    significand /= 10;
    ++exponent;
  }
  const std::string digits = std::to_string(significand);
  const char* d = digits.data();
  const int n = static_cast<int>(digits.size());
  const int exp10 = exponent + n - 1;  // the value is d[0].d[1..] * 10^exp10

  const int exponentDigits = std::abs(exp10) >= 100 ? 3 : 2;
  const int scientific = n + (n > 1 ? 1 : 0) + 2 + exponentDigits;
  const int plain = exp10 >= 0 ? (n > exp10 + 1 ? n + 1 : exp10 + 1) : n + 1 - exp10;
  if (plain <= scientific) {
    if (exp10 >= n - 1) {
      // A whole number: its exact digits, which for the largest ones go on
      // past the shortest digits. The C library prints them exactly.
      char whole[32];
      const int length = std::snprintf(whole, sizeof whole, "%.0f", a);
      out.append(whole, static_cast<std::size_t>(length));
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
  out += exp10 < 0 ? "e-" : "e+";
  if (std::abs(exp10) < 10) out += '0';
  out += std::to_string(std::abs(exp10));
}
