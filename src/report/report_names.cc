/*
 * Derives a distinct output name for each image, in input order, by numbering those already taken.
 */
#include "report/report_names.h"

#include <set>

#include "report/report_format.h"

static std::string stem(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  std::string s = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = s.find_last_of('.');
  // A leading dot is no extension, so ".scan" stays whole.
  if (dot != std::string::npos && dot > 0) s.erase(dot);
  // Comes after the folder is cut off, as it would turn '/' into '_'.
  s = file_name_text(s);
  return s.empty() ? "report" : s;
}

std::vector<std::string> names_after_images(const std::vector<std::string>& image_files,
                                            const std::vector<std::string>& kept) {
  std::set<std::string> taken(kept.begin(), kept.end());
  taken.insert({"index", "summary"});
  std::vector<std::string> names;
  for (const std::string& image : image_files) {
    const std::string base = stem(image);
    std::string name = base;
    // For a/x.tif and b/x.tif this gives "x" and "x-2".
    for (int n = 2; taken.count(name); n++) name = base + "-" + std::to_string(n);
    taken.insert(name);
    names.push_back(name);
  }
  return names;
}
