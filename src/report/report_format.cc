/*
 * Turns values into text that CSV, JSON and file names can hold. One UTF-8 check, utf8_length,
 * drives the three text functions: each walks its string by the length it returns and steps one
 * byte where it returns 0. Stray bytes get the same escape in all three, because file_name_text
 * first runs its input through utf8_text.
 */
#include "report/report_format.h"

#include <cstdio>

std::string csv_field(const std::string& s) {
  if (s.find_first_of(",\"\n\r") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) {
    // An inner quote is written twice, so a"b becomes "a""b".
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

namespace {

// The length of the well-formed UTF-8 sequence at s[at]; 0 where the bytes
// there are not one (a stray or missing continuation byte, an overlong
// form, a surrogate, a code point past U+10FFFF).
size_t utf8_length(const std::string& s, size_t at) {
  const unsigned char lead = (unsigned char)s[at];
  if (lead < 0x80) return 1;
  size_t length;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // After 0xE0 a second byte below 0xA0 would encode less than U+0800, which fits in two bytes;
    // after 0xED one above 0x9F would give a surrogate.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Callers keep at below s.size(), so the subtraction can't wrap, and a sequence cut off by the
  // end is refused before its bytes are read.
  if (s.size() - at < length) return 0;
  for (size_t k = 1; k < length; k++) {
    const unsigned char c = (unsigned char)s[at + k];
    if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF)) return 0;
  }
  return length;
}

std::string unicode_escape(unsigned char c) {
  char buf[8];
  snprintf(buf, sizeof buf, "\\u%04x", c);
  return buf;
}

}  // namespace

std::string json_string(const std::string& s) {
  std::string q = "\"";
  for (size_t at = 0; at < s.size();) {
    const unsigned char c = (unsigned char)s[at];
    const size_t length = utf8_length(s, at);
    if (length > 1) {
      q.append(s, at, length);
      at += length;
      continue;
    }
    at++;
    switch (c) {
      case '"': q += "\\\""; break;
      case '\\': q += "\\\\"; break;
      case '\n': q += "\\n"; break;
      case '\t': q += "\\t"; break;
      case '\r': q += "\\r"; break;
      // A length of 0 marks a stray byte, which must be escaped even though it is above 0x20.
      default: q += c < 0x20 || length == 0 ? unicode_escape(c) : std::string(1, (char)c);
    }
  }
  return q + "\"";
}

std::string utf8_text(const std::string& s) {
  std::string out;
  for (size_t at = 0; at < s.size();) {
    const size_t length = utf8_length(s, at);
    if (length == 0) {
      out += unicode_escape((unsigned char)s[at]);
      at++;
      continue;
    }
    out.append(s, at, length);
    at += length;
  }
  return out;
}

std::string file_name_text(const std::string& s) {
  // From here on the text is well-formed, so utf8_length can't return 0 and the loop always
  // advances.
  const std::string text = utf8_text(s);
  std::string out;
  for (size_t at = 0; at < text.size();) {
    const unsigned char c = (unsigned char)text[at];
    const size_t length = utf8_length(text, at);
    // C0 controls and DEL, C1 controls (U+0080 to U+009F), and the folder mark.
    const bool unfit = length == 1 ? c < 0x20 || c == 0x7f || c == '/'
                                   : length == 2 && c == 0xC2 && (unsigned char)text[at + 1] < 0xA0;
    // A two-byte control such as U+0085 becomes a single '_'.
    out += unfit ? std::string("_") : text.substr(at, length);
    at += length;
  }
  return out;
}
