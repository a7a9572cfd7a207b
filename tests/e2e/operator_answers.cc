#include "e2e/operator_answers.h"

static std::string item(const Generated& t, const std::string& key, size_t i = 0) {
  auto it = t.truth.item.find(key);
  return it == t.truth.item.end() || it->second.size() <= i ? "" : it->second[i];
}

std::vector<std::string> command_line(const Generated& t) {
  std::vector<std::string> args = {item(t, "image"), item(t, "data_file")};
  for (const char* corner : {"corner_ul", "corner_ur", "corner_ll"}) {
    args.push_back(item(t, corner, 0));
    args.push_back(item(t, corner, 1));
  }
  args.push_back(item(t, "direction"));
  if (item(t, "kind") == "bar") args.push_back(item(t, "rotation_argument"));
  return args;
}

std::string operator_answers(const Generated& t) {
  const std::vector<std::string> a = command_line(t);
  std::string text = a[0] + "\n" + a[1] + "\n";
  for (int k = 2; k < 8; k += 2) text += a[k] + " " + a[k + 1] + "\n";
  for (size_t k = 8; k < a.size(); k++) text += a[k] + "\n";
  return text;
}
