/*
 * Makes uniquely named folders marked with the process that made them, and clears away those whose
 * process is gone. make_work_folder writes the process id and the text of here() into the folder's
 * owner file, and ended_owner later compares that text with a fresh here(). Both sides share one
 * format, so after a change to here() older folders no longer match and stay.
 */
#include "work_folder.h"

#include <dirent.h>
#include <ftw.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "report/output_file.h"

namespace {

const char kPrefix[] = ".mtf-measure-";
const char kOwnerFile[] = "owner";

// nftw stops at the first non-zero result, so one entry that cannot be removed ends the walk
// there.
int remove_entry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

// This process's host and process id namespace, one line each.
std::string here() {
  char host[HOST_NAME_MAX + 1] = "";
  gethostname(host, sizeof host);
  host[HOST_NAME_MAX] = '\0';
  char ns[64] = "";
  // readlink adds no terminator, so one byte is kept for it; a failure (-1) leaves ns empty.
  const ssize_t n = readlink("/proc/self/ns/pid", ns, sizeof ns - 1);
  ns[n > 0 ? n : 0] = '\0';
  return std::string(host) + "\n" + ns + "\n";
}

// The process id the folder's owner file names when that process is of
// here and has ended; 0 otherwise.
long ended_owner(const std::string& folder) {
  std::ifstream f(folder + "/" + kOwnerFile);
  std::string pid_line;
  if (!std::getline(f, pid_line)) return 0;
  std::ostringstream rest;
  rest << f.rdbuf();
  char* end = nullptr;
  const long pid = strtol(pid_line.c_str(), &end, 10);
  // Ids of 0 or below must not reach kill, where they address whole groups of processes.
  if (pid <= 0 || *end != '\0' || rest.str() != here()) return 0;
  // Signal 0 only probes. A process of another user gives EPERM and so counts as running.
  return kill((pid_t)pid, 0) != 0 && errno == ESRCH ? pid : 0;
}

// The names in `dir`, "." and ".." left out.
std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d))
      if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

}  // namespace

void remove_tree(const std::string& path) {
  // Children come before their folder, which remove can delete only when empty.
  nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string make_work_folder(const std::string& dir) {
  std::string folder = dir + "/" + kPrefix + "XXXXXX";
  if (!mkdtemp(&folder[0])) {
    fprintf(stderr, "mtf-measure: cannot make a work folder in %s: %s\n", dir.c_str(), strerror(errno));
    return "";
  }
  char absolute[PATH_MAX];
  std::ofstream owner(folder + "/" + kOwnerFile);
  owner << getpid() << "\n" << here();
  // Closing flushes the text, so a full disk shows in the stream's state tested next.
  owner.close();
  if (!owner || !realpath(folder.c_str(), absolute)) {
    fprintf(stderr, "mtf-measure: cannot set up the work folder %s: %s\n", folder.c_str(),
            strerror(errno));
    remove_tree(folder);
    return "";
  }
  return absolute;
}

void remove_stale_work_folders(const std::string& dir) {
  const std::vector<std::string> names = entries(dir);
  for (const std::string& name : names) {
    if (name.compare(0, strlen(kPrefix), kPrefix) != 0) continue;
    const std::string folder = dir + "/" + name;
    const long owner = ended_owner(folder);
    if (owner == 0) continue;
    // Outputs the killed batch was writing when it ended.
    for (const std::string& part : names)
      if (part_file_of(part, owner)) unlink((dir + "/" + part).c_str());
    remove_tree(folder);
  }
}
