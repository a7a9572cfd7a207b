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

namespace {

const char kPrefix[] = ".mtf-measure-";
const char kOwnerFile[] = "owner";

int remove_entry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

// This process's host and process id namespace, one line each.
std::string here() {
  char host[HOST_NAME_MAX + 1] = "";
  gethostname(host, sizeof host);
  host[HOST_NAME_MAX] = '\0';
  char ns[64] = "";
  const ssize_t n = readlink("/proc/self/ns/pid", ns, sizeof ns - 1);
  ns[n > 0 ? n : 0] = '\0';
  return std::string(host) + "\n" + ns + "\n";
}

// Whether the folder's owner file names a process of here that has ended.
bool stale(const std::string& folder) {
  std::ifstream f(folder + "/" + kOwnerFile);
  std::string pid_line;
  if (!std::getline(f, pid_line)) return false;
  std::ostringstream rest;
  rest << f.rdbuf();
  char* end = nullptr;
  const long pid = strtol(pid_line.c_str(), &end, 10);
  if (pid <= 0 || *end != '\0' || rest.str() != here()) return false;
  return kill((pid_t)pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

void remove_tree(const std::string& path) {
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
  std::vector<std::string> stale_folders;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string path = dir + "/" + e->d_name;
      if (strncmp(e->d_name, kPrefix, strlen(kPrefix)) == 0 && stale(path)) stale_folders.push_back(path);
    }
    closedir(d);
  }
  for (const std::string& folder : stale_folders) remove_tree(folder);
}
