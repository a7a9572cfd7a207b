// JSON strings are valid UTF-8 whatever bytes they are given: well-formed
// sequences pass through, every other byte becomes a visible \u00XX.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/report_format.h"

namespace {

TEST(JsonString, EscapesWhatIsNotWellFormedUtf8) {
  struct Case {
    const char* name;
    std::string in, out;  // out without the surrounding quotes
  };
  const std::vector<Case> cases = {
      {"plain", "scan 1.tif", "scan 1.tif"},
      {"quote, backslash, controls", "a\"b\\c\n\t\r\x01\x1f", "a\\\"b\\\\c\\n\\t\\r\\u0001\\u001f"},
      {"two, three and four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
      {"highest code point", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
      {"Latin-1 bytes", "nonutf\xff\xfe.tif", "nonutf\\u00ff\\u00fe.tif"},
      {"stray continuation", "a\x80z", "a\\u0080z"},
      {"cut at the end", "a\xe2\x82", "a\\u00e2\\u0082"},
      {"cut by a plain byte", "\xc3z", "\\u00c3z"},
      {"overlong slash", "\xc0\xaf", "\\u00c0\\u00af"},
      {"overlong three bytes", "\xe0\x80\xaf", "\\u00e0\\u0080\\u00af"},
      {"surrogate", "\xed\xa0\x80", "\\u00ed\\u00a0\\u0080"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "\\u00f4\\u0090\\u0080\\u0080"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(json_string(c.in), "\"" + c.out + "\"");
  }
}

}  // namespace
