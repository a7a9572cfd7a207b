// The floors of src/: the folders' include graph has no cycle, and the base
// folder includes nothing outside itself. Reads every source of src/ and
// follows its quoted includes of the form "folder/file". The programs of
// tools/ sit on top: src/ includes nothing of tools/, and no program
// includes another's files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using FolderGraph = std::map<std::string, std::set<std::string>>;

// One edge per (including folder, included folder) pair, with the first
// include that made it, for the failure message.
struct IncludeGraph {
  FolderGraph edges;
  std::map<std::pair<std::string, std::string>, std::string> example;
};

IncludeGraph read_include_graph(const fs::path& src) {
  IncludeGraph g;
  const std::regex include_line(R"(^\s*#\s*include\s*"([^/"]+)/[^"]+")");
  for (const fs::directory_entry& folder : fs::directory_iterator(src)) {
    if (!folder.is_directory()) continue;
    const std::string from = folder.path().filename().string();
    g.edges[from];
    for (const fs::directory_entry& file : fs::recursive_directory_iterator(folder.path())) {
      if (!file.is_regular_file()) continue;
      std::ifstream in(file.path());
      std::smatch m;
      for (std::string line; std::getline(in, line);) {
        if (!std::regex_search(line, m, include_line)) continue;
        const std::string to = m[1].str();
        if (to == from || !fs::is_directory(src / to)) continue;
        g.edges[from].insert(to);
        g.example.emplace(std::make_pair(from, to),
                          fs::relative(file.path(), src).string() + ": " + line);
      }
    }
  }
  return g;
}

// Depth-first search; returns the folders of one cycle (first repeated at
// the end), or an empty list when there is none.
std::vector<std::string> find_cycle(const FolderGraph& edges) {
  enum Mark { kUnseen, kOnPath, kDone };
  std::map<std::string, Mark> mark;
  std::vector<std::string> path;
  std::vector<std::string> cycle;
  std::function<bool(const std::string&)> visit = [&](const std::string& f) {
    mark[f] = kOnPath;
    path.push_back(f);
    for (const std::string& to : edges.at(f)) {
      if (mark[to] == kOnPath) {
        cycle.assign(std::find(path.begin(), path.end(), to), path.end());
        cycle.push_back(to);
        return true;
      }
      if (mark[to] == kUnseen && visit(to)) return true;
    }
    path.pop_back();
    mark[f] = kDone;
    return false;
  };
  for (const auto& folder : edges)
    if (mark[folder.first] == kUnseen && visit(folder.first)) return cycle;
  return {};
}

std::string describe(const IncludeGraph& g, const std::vector<std::string>& cycle) {
  std::string text;
  for (size_t i = 0; i + 1 < cycle.size(); i++)
    text += cycle[i] + " -> " + cycle[i + 1] + "  (" + g.example.at({cycle[i], cycle[i + 1]}) +
            ")\n";
  return text;
}

const fs::path kSrc = fs::weakly_canonical(fs::path(MTF_TEST_SOURCE_DIR) / ".." / "src");

TEST(IncludeGraph, FoldersIncludeEachOtherWithoutCycles) {
  const IncludeGraph g = read_include_graph(kSrc);
  ASSERT_TRUE(g.edges.count("base"));
  const std::vector<std::string> cycle = find_cycle(g.edges);
  EXPECT_TRUE(cycle.empty()) << "folder include cycle:\n" << describe(g, cycle);
}

TEST(IncludeGraph, BaseIncludesNothingAboveIt) {
  const IncludeGraph g = read_include_graph(kSrc);
  for (const std::string& to : g.edges.at("base"))
    ADD_FAILURE() << "base includes " << to << ": " << g.example.at({"base", to});
}

// The file a quoted include names, searched as the build searches: beside
// the including file, then in src/, then in tools/ (the generator's own
// include root); empty when it is none of the project's.
fs::path resolve_include(const fs::path& from, const std::string& name) {
  for (const fs::path& dir : {from.parent_path(), kSrc, kSrc / ".." / "tools"})
    if (fs::is_regular_file(dir / name)) return fs::weakly_canonical(dir / name);
  return {};
}

// Every quoted include of the sources under `top`, as (including file,
// included file).
std::vector<std::pair<fs::path, fs::path>> quoted_includes(const fs::path& top) {
  const std::regex include_line(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<std::pair<fs::path, fs::path>> out;
  for (const fs::directory_entry& file : fs::recursive_directory_iterator(top)) {
    if (!file.is_regular_file()) continue;
    std::ifstream in(file.path());
    std::smatch m;
    for (std::string line; std::getline(in, line);) {
      if (!std::regex_search(line, m, include_line)) continue;
      const fs::path to = resolve_include(file.path(), m[1].str());
      if (!to.empty()) out.emplace_back(fs::weakly_canonical(file.path()), to);
    }
  }
  return out;
}

const fs::path kTools = fs::weakly_canonical(kSrc / ".." / "tools");

// The program folder of a file under tools/, empty for any other file.
std::string program_of(const fs::path& file) {
  const fs::path rel = file.lexically_relative(kTools);
  if (rel.empty() || *rel.begin() == "..") return {};
  return rel.begin()->string();
}

TEST(IncludeGraph, SourcesIncludeNothingOfThePrograms) {
  for (const auto& inc : quoted_includes(kSrc))
    if (!program_of(inc.second).empty()) ADD_FAILURE() << inc.first << " includes " << inc.second;
}

TEST(IncludeGraph, ProgramsIncludeOnlyTheirOwnFilesAndTheSources) {
  for (const auto& inc : quoted_includes(kTools)) {
    const std::string to = program_of(inc.second);
    if (!to.empty() && to != program_of(inc.first))
      ADD_FAILURE() << inc.first << " includes " << inc.second;
  }
}

TEST(IncludeGraph, FindsACycleWhereThereIsOne) {
  const FolderGraph edges{{"a", {"b"}}, {"b", {"c"}}, {"c", {"b"}}, {"d", {"a"}}};
  EXPECT_EQ(find_cycle(edges), (std::vector<std::string>{"b", "c", "b"}));
  const FolderGraph dag{{"a", {"b", "c"}}, {"b", {"c"}}, {"c", {}}};
  EXPECT_TRUE(find_cycle(dag).empty());
}

}  // namespace
