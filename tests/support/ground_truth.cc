/*
 * Splits each line at blanks into a key and its values. Patch lines are collected in file order;
 * other keys go into a map, where a repeated key keeps its last line.
 */
#include "support/ground_truth.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

double GroundTruth::number(const std::string& key, size_t i) const {
  auto it = item.find(key);
  if (it == item.end() || it->second.size() <= i) return NAN;
  // Text that is not a number reads as 0, not NaN.
  return std::atof(it->second[i].c_str());
}

GroundTruth read_ground_truth(const std::string& text) {
  GroundTruth t;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string key, w;
    words >> key;
    std::vector<std::string> values;
    while (words >> w) values.push_back(w);
    if (key == "patch")
      t.patches.push_back(values);
    else
      t.item[key] = values;
  }
  return t;
}
