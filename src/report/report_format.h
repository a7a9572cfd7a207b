// Text forms shared by the programs that export mtf reports: CSV fields,
// JSON strings and numbers.
#pragma once

#include <string>

// A CSV field (RFC 4180): quoted when it holds a comma, a quote or a line
// break, with inner quotes doubled.
std::string csv_field(const std::string& s);

// A JSON string literal, always valid UTF-8: control characters escaped,
// and every byte that is not part of well-formed UTF-8 (a file name in
// Latin-1, say) written as \u00XX of its value, so that it stays visible
// and a Latin-1 name even reads right.
std::string json_string(const std::string& s);

// The text with every byte that is not part of well-formed UTF-8 written
// \u00XX as json_string writes it, and all else kept: valid UTF-8 that
// still shows what the bytes were.
std::string utf8_text(const std::string& s);

// A name as a file name can hold it and a terminal shows it: every
// character of well-formed UTF-8 kept, a control character or '/' made '_',
// and a byte that is not part of well-formed UTF-8 written as utf8_text
// writes it.
std::string file_name_text(const std::string& s);

// A number with six significant digits: enough to round-trip the three
// decimals of the report's values.
std::string number_text(double v);
