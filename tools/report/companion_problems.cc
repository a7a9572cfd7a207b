/*
 * Turns a non-empty lossy_note into one problem line, prefixed with the image file.
 */
#include "companion_problems.h"

#include "report_verdict.h"

std::vector<std::string> companion_problems(const Report& r) {
  std::vector<std::string> lines;
  const std::string lossy = lossy_note(r);
  if (!lossy.empty()) lines.push_back(r.image_file + ": " + lossy);
  return lines;
}
