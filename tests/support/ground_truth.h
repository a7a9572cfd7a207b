// The ground-truth file the target generator writes beside its target: a
// key and blank-separated values a line, "patch" lines in target order.
#pragma once

#include <map>
#include <string>
#include <vector>

// key -> values of the ground-truth file; "patch" lines go to `patches`.
struct GroundTruth {
  std::map<std::string, std::vector<std::string>> item;
  std::vector<std::vector<std::string>> patches;
  double number(const std::string& key, size_t i = 0) const;  // NaN when absent
};

// Reads the text of a ground-truth file; lines starting with '#' are comments.
GroundTruth read_ground_truth(const std::string& text);
