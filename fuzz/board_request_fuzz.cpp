// What a request to the board carries, from arbitrary bytes: a name is
// refused with a reason or cleaned to 1-12 characters of printable UTF-8,
// cleaning it again changes nothing; the period, page and id parse to what
// they say or not at all; JSON text is always valid and safe in a page.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "board/Request.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: [%s]\n", what, detail.c_str());
  std::abort();
}

// Code points of valid UTF-8, or -1.
long ValidCodePoints(const std::string& s) {
  long n = 0;
  for (std::size_t i = 0; i < s.size(); ++n) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const std::size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return -1;
    for (std::size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return -1;
    i += len;
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string why;
  const auto name = CleanName(text, why);
  if (!name) {
    if (why.empty()) Fail("a name refused without a reason", text);
  } else {
    const long n = ValidCodePoints(*name);
    if (n < 1 || n > static_cast<long>(NameMost)) Fail("a cleaned name of the wrong length", *name);
    for (unsigned char c : *name)
      if (c < 0x20 || c == 0x7f) Fail("a cleaned name with a control character", *name);
    if (name->front() == ' ' || name->back() == ' ' || name->find("  ") != std::string::npos)
      Fail("a cleaned name with spaces left", *name);
    std::string again;
    if (CleanName(*name, again) != name) Fail("cleaning a clean name changed it", *name);
  }
  if (const auto page = ParsePage(text)) {
    if (*page < 1 || *page > PageMost) Fail("a page out of its range", text);
    if (!text.empty() && std::to_string(*page) != text) Fail("a page read from other text", text);
  }
  if (const auto id = ParseId(text))
    if (*id < 1 || std::to_string(*id) != text) Fail("an id read from other text", text);
  if (const auto period = ParsePeriod(text))
    if (!text.empty() && text != PeriodName(*period)) Fail("a period read from other text", text);
  const std::string json = JsonString(text);
  if (json.size() < 2 || json.front() != '"' || json.back() != '"' || ValidCodePoints(json) < 0)
    Fail("JSON text that is not a valid string", json);
  for (std::size_t i = 1; i + 1 < json.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(json[i]);
    if (c < 0x20 || c == '<' || c == '>' || c == '&') Fail("JSON text with a raw control or markup character", json);
    if (c == '"' && json[i - 1] != '\\') Fail("JSON text with a quote unescaped", json);
  }
  RateKey(text);
  return 0;
}
