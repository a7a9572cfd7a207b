/*
 * Escapes text for CSV and JSON and prints numbers; each function works on its argument alone.
 */
#include "report_format.h"

#include <cstdio>

std::string csv_field(const std::string& s) {
  if (s.find_first_of(",\"\n\r") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) {
    // Doubles an inner quote, so a"b becomes "a""b".
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

std::string number_text(double v) {
  char buf[40];
  snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

std::string json_string(const std::string& s) {
  std::string q = "\"";
  // Unsigned, so that bytes from 0x80 up miss the control-character test and UTF-8 text passes
  // unchanged.
  for (unsigned char c : s) {
    switch (c) {
      case '"': q += "\\\""; break;
      case '\\': q += "\\\\"; break;
      case '\n': q += "\\n"; break;
      case '\t': q += "\\t"; break;
      case '\r': q += "\\r"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          snprintf(buf, sizeof buf, "\\u%04x", c);
          q += buf;
        } else {
          q += (char)c;
        }
    }
  }
  return q + "\"";
}
