#include "input_clash.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>

namespace {

// A name as one path from the root: its folder resolved where it exists,
// else the name made absolute with "." and ".." taken as they read.
std::string resolved(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  char real[PATH_MAX];
  if (realpath(folder.c_str(), real)) {
    const std::string r = real;
    return (r.back() == '/' ? r : r + "/") + base;
  }
  std::string from = path;
  if (path[0] != '/') {
    char cwd[PATH_MAX];
    from = std::string(getcwd(cwd, sizeof cwd) ? cwd : "") + "/" + path;
  }
  std::string out;
  for (size_t at = 0; at < from.size();) {
    const size_t end = std::min(from.find('/', at), from.size());
    const std::string part = from.substr(at, end - at);
    at = end + 1;
    if (part.empty() || part == ".") continue;
    if (part != "..")
      out += "/" + part;
    else if (!out.empty())
      out.erase(out.rfind('/'));
  }
  return out;
}

using Entry = std::pair<dev_t, ino_t>;

}  // namespace

std::string output_over_input(const std::vector<std::string>& outputs,
                              const std::vector<std::string>& inputs) {
  // An input is its directory entry and, for a link, the file it leads to,
  // and its path: an output whose folder is not made yet can still resolve
  // to it once it is ("new/../a.txt").
  std::map<Entry, const std::string*> entries;
  std::map<std::string, const std::string*> paths;
  for (const std::string& input : inputs) {
    paths.emplace(resolved(input), &input);
    struct stat st;
    if (lstat(input.c_str(), &st) != 0) continue;
    entries.emplace(Entry(st.st_dev, st.st_ino), &input);
    if (stat(input.c_str(), &st) == 0) entries.emplace(Entry(st.st_dev, st.st_ino), &input);
  }
  for (const std::string& output : outputs) {
    struct stat st;
    const std::string* input = nullptr;
    if (lstat(output.c_str(), &st) == 0) {
      const auto it = entries.find(Entry(st.st_dev, st.st_ino));
      if (it != entries.end()) input = it->second;
    } else {
      const auto it = paths.find(resolved(output));
      if (it != paths.end()) input = it->second;
    }
    if (input) return output + " would replace the input " + *input;
  }
  return "";
}
