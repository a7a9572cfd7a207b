/*
 * Looks up the items in the order the command line expects. An absent item still takes its place
 * as an empty string, so the arguments after it keep their positions.
 */
#include "support/mtf_arguments.h"

static std::string item(const GroundTruth& t, const std::string& key, size_t i = 0) {
  auto it = t.item.find(key);
  return it == t.item.end() || it->second.size() <= i ? "" : it->second[i];
}

std::vector<std::string> mtf_arguments(const GroundTruth& t) {
  std::vector<std::string> args = {item(t, "image"), item(t, "data_file")};
  for (const char* corner : {"corner_ul", "corner_ur", "corner_ll"}) {
    args.push_back(item(t, corner, 0));
    args.push_back(item(t, corner, 1));
  }
  args.push_back(item(t, "direction"));
  if (item(t, "kind") == "bar") args.push_back(item(t, "rotation_argument"));
  return args;
}
