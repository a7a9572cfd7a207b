// Which library each folder is built into, read from the build files of the
// programs (the top CMakeLists.txt, tools/ and bench/): every source of src/
// is built into one library, and each folder of src/ into one library only;
// a folder of tools/ holds one program, whose sources no other target
// builds, and a library there serves only that program (and the tests).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kRoot = fs::weakly_canonical(fs::path(MTF_TEST_SOURCE_DIR) / "..");

struct Target {
  std::string name;
  bool library = false;
  fs::path declared_in;            // folder of the CMakeLists.txt that declares it
  std::vector<fs::path> sources;   // relative to the project root
  std::vector<std::string> links;  // targets it links
};

// The text of a CMakeLists.txt without its comments.
std::string read_cmake(const fs::path& file) {
  std::ifstream in(file);
  std::string text;
  for (std::string line; std::getline(in, line);) text += line.substr(0, line.find('#')) + "\n";
  return text;
}

std::vector<std::string> words(const std::string& args) {
  std::istringstream in(args);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Resolves a source argument of a CMakeLists.txt in `folder`; empty for an
// argument that names no source file (a keyword or an unknown variable).
fs::path source_path(std::string word, const fs::path& folder) {
  for (const auto& var : {std::pair<std::string, fs::path>{"${PROJECT_SOURCE_DIR}", kRoot},
                          {"${CMAKE_CURRENT_SOURCE_DIR}", folder}})
    if (word.rfind(var.first, 0) == 0) word = var.second.string() + word.substr(var.first.size());
  if (word.find("${") != std::string::npos) return {};
  const fs::path ext = fs::path(word).extension();
  if (ext != ".cc" && ext != ".h") return {};
  const fs::path p = fs::path(word).is_absolute() ? fs::path(word) : folder / word;
  return fs::relative(fs::weakly_canonical(p), kRoot);
}

void read_targets(const fs::path& cmake_file, std::map<std::string, Target>* targets) {
  const std::string text = read_cmake(cmake_file);
  const fs::path folder = cmake_file.parent_path();
  const std::regex command(R"(\b(add_library|add_executable|target_link_libraries)\s*\(([^)]*)\))");
  for (std::sregex_iterator m(text.begin(), text.end(), command), end; m != end; ++m) {
    const std::vector<std::string> args = words((*m)[2].str());
    if (args.empty()) continue;
    Target& t = (*targets)[args[0]];
    if ((*m)[1] == "target_link_libraries") {
      t.links.insert(t.links.end(), args.begin() + 1, args.end());
      continue;
    }
    t.name = args[0];
    t.library = (*m)[1] == "add_library";
    t.declared_in = fs::relative(folder, kRoot);
    for (size_t i = 1; i < args.size(); i++) {
      const fs::path p = source_path(args[i], folder);
      if (!p.empty()) t.sources.push_back(p);
    }
  }
}

std::map<std::string, Target> program_targets() {
  std::map<std::string, Target> targets;
  read_targets(kRoot / "CMakeLists.txt", &targets);
  for (const char* top : {"tools", "bench"})
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(kRoot / top))
      if (e.path().filename() == "CMakeLists.txt") read_targets(e.path(), &targets);
  return targets;
}

// Every .cc file under root/top.
std::vector<fs::path> sources_under(const char* top) {
  std::vector<fs::path> out;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(kRoot / top))
    if (e.is_regular_file() && e.path().extension() == ".cc")
      out.push_back(fs::relative(e.path(), kRoot));
  return out;
}

// The first folder below the top one: "src/tone/x.cc" gives "tone".
std::string folder_of(const fs::path& p) { return (++p.begin())->string(); }

using Builders = std::map<fs::path, std::vector<const Target*>>;

Builders builders(const std::map<std::string, Target>& ts) {
  Builders out;
  for (const auto& t : ts)
    for (const fs::path& s : t.second.sources) out[s].push_back(&t.second);
  return out;
}

// The targets that build source s; a failure when there is none.
std::vector<const Target*> built_into(const Builders& built_by, const fs::path& s) {
  const auto b = built_by.find(s);
  if (b != built_by.end()) return b->second;
  ADD_FAILURE() << s << " is built into no target";
  return {};
}

TEST(LibraryFolders, EachSourceFolderIsBuiltIntoOneLibrary) {
  const std::map<std::string, Target> targets = program_targets();
  const auto built_by = builders(targets);
  std::map<std::string, std::set<std::string>> libraries_of_folder;
  for (const fs::path& s : sources_under("src")) {
    const std::vector<const Target*> into = built_into(built_by, s);
    for (const Target* t : into)
      if (t->library) libraries_of_folder[folder_of(s)].insert(t->name);
    if (into.size() > 1) ADD_FAILURE() << s << " is built into several targets";
  }
  for (const auto& f : libraries_of_folder)
    if (f.second.size() != 1)
      ADD_FAILURE() << "src/" << f.first << " is built into " << f.second.size() << " libraries";
  EXPECT_EQ(libraries_of_folder["report"], std::set<std::string>{"mtf_report_lib"});
  EXPECT_EQ(libraries_of_folder["camera"], std::set<std::string>{"mtfcamera"});
}

TEST(LibraryFolders, ToolsFoldersHoldOneProgramEach) {
  const std::map<std::string, Target> targets = program_targets();
  const auto built_by = builders(targets);
  for (const fs::path& s : sources_under("tools"))
    for (const Target* t : built_into(built_by, s))
      if (t->declared_in != s.parent_path())
        ADD_FAILURE() << s << " is built into " << t->name << " of " << t->declared_in;
  std::map<fs::path, std::vector<std::string>> programs;
  for (const auto& t : targets)
    if (!t.second.library && t.second.declared_in.begin()->string() == "tools")
      programs[t.second.declared_in].push_back(t.first);
  for (const auto& p : programs)
    EXPECT_EQ(p.second.size(), 1u) << p.first << " holds several programs";
  // A library in a tools folder is its program's own code; no other target
  // of the programs links it.
  for (const auto& t : targets)
    for (const std::string& l : t.second.links) {
      const auto lib = targets.find(l);
      if (lib == targets.end() || !lib->second.library) continue;
      const fs::path home = lib->second.declared_in;
      if (home.begin()->string() == "tools" && t.second.declared_in != home)
        ADD_FAILURE() << t.first << " of " << t.second.declared_in << " links " << l << " of "
                      << home;
    }
}

}  // namespace
