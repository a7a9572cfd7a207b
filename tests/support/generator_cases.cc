/*
 * Turns free text into names that googletest accepts, which means letters, digits and underscores
 * only.
 */
#include "support/generator_cases.h"

#include <cctype>

namespace {

// A leading "--" is dropped, but a single leading dash is a minus sign: "-0.5" becomes "m0p5". A
// dash further in becomes an underscore.
std::string word_name(const std::string& arg) {
  std::string name;
  for (size_t i = arg.rfind("--", 0) == 0 ? 2 : 0; i < arg.size(); ++i) {
    const char c = arg[i];
    if (std::isalnum(static_cast<unsigned char>(c)))
      name += c;
    else if (c == '-' && name.empty())
      name += 'm';
    else if (c == '.')
      name += 'p';
    else if (c == ',')
      name += 'x';
    else
      name += '_';
  }
  return name;
}

}  // namespace

std::string generator_case_name(const testing::TestParamInfo<GeneratorArgs>& info) {
  std::string name;
  for (const auto& arg : info.param) name += (name.empty() ? "" : "_") + word_name(arg);
  return name.empty() ? "defaults" : name;
}

std::string test_name(const std::string& words) {
  std::string name;
  for (char c : words) {
    // The cast matters because isalnum is undefined for negative char values. A run of other
    // characters gives one underscore, and none at either end: "a, (b)" becomes "a_b".
    if (std::isalnum(static_cast<unsigned char>(c)))
      name += c;
    else if (!name.empty() && name.back() != '_')
      name += '_';
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}
