/*
 * Puts a fixed word in place of report header times so that outputs of different runs can be
 * compared.
 */
#include "support/date_mask.h"

#include <regex>

#include "base/version.h"

std::string mask_dates(const std::string& text) {
  static const std::regex version_dots("\\.");
  // The lookahead demands the tab and version but leaves them in the text; the version's dots are
  // escaped to match literally.
  static const std::regex date(
      "[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}(?=\\tv" +
      std::regex_replace(std::string(kMtfVersion), version_dots, "\\.") + ")");
  return std::regex_replace(text, date, "<date>");
}
