// Just enough JSON writing for traces and the asset index.
#pragma once

#include <cstdio>
#include <string>

inline void AppendJsonString(std::string& out, const std::string& s) {
  out += '"';
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

// The shortest text that reads back to the same double; whole numbers
// come out as integers, infinities and NaN as null.
void AppendJsonNumber(std::string& out, double v);

inline void AppendJsonNumber(std::string& out, long long v) { out += std::to_string(v); }
inline void AppendJsonNumber(std::string& out, int v) { out += std::to_string(v); }
