#include "measure_support.h"

#include "support/mtf_arguments.h"

std::vector<std::string> corner_args(const GroundTruth& truth) {
  const std::vector<std::string> all = mtf_arguments(truth);
  return std::vector<std::string>(all.begin() + 2, all.end());
}

std::string corners_flag(const std::vector<std::string>& args) {
  std::string s;
  for (size_t i = 0; i < 6; i++) s += (i ? "," : "") + args[i];
  return s;
}

std::string json_value(const std::string& json, const std::string& key) {
  const std::string quoted = "\"" + key + "\": ";
  const size_t at = json.find(quoted);
  if (at == std::string::npos) return "";
  const size_t from = at + quoted.size();
  if (json[from] == '"') return json.substr(from, json.find('"', from + 1) - from + 1);
  return json.substr(from, json.find_first_of(",}\n", from) - from);
}
