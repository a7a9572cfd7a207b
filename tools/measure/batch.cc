// Scans that cannot be started (no image, no data file) are refused before
// any process is made; the others are forked from this single-threaded
// process, so each child starts from a clean copy of it.
#include "batch.h"

#include <ftw.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "report_names.h"
#include "scan_child.h"
#include "scan_export.h"
#include "scan_outcome.h"

namespace {

std::string without_extension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
    return path;
  return path.substr(0, dot);
}

bool make_folders(const std::string& path) {
  for (size_t at = 1; at <= path.size(); at++) {
    if (at < path.size() && path[at] != '/') continue;
    const std::string prefix = path.substr(0, at);
    if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int remove_entry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

// Why a scan cannot be started at all, or "".
std::string unstartable(const ScanJob& job, bool data_given) {
  if (access(job.image.c_str(), R_OK) != 0)
    return "cannot read the scan " + job.image + ": " + strerror(errno);
  if (access(job.data_file.c_str(), R_OK) != 0)
    return "cannot read the target data file " + job.data_file + ": " + strerror(errno) +
           (data_given ? "" : " (give the data file with --data)");
  return "";
}

class Progress {
 public:
  explicit Progress(size_t total) : total_(total), tty_(isatty(2)) {}
  void done(const ScanOutcome& s) {
    done_++;
    if (!s.measured) {
      clear();
      // Most reasons name the scan themselves ("SCAN: ...", "SCAN is ...").
      const std::string& image = s.job.image;
      const bool named = s.error.compare(0, image.size(), image) == 0 &&
                         (s.error[image.size()] == ':' || s.error[image.size()] == ' ');
      fprintf(stderr, "mtf-measure: %s%s%s\n", named ? "" : image.c_str(), named ? "" : ": ", s.error.c_str());
    }
    if (tty_) {
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
      fprintf(stderr, "\r\033[Kmtf-measure: scan %zu of %zu, %s, %.1f s", done_, total_, s.job.name.c_str(), seconds);
      shown_ = true;
    }
  }
  void clear() {
    if (shown_) fputs("\r\033[K", stderr);
    shown_ = false;
  }
  void finish() {
    if (shown_) fputs("\n", stderr);
    shown_ = false;
  }

 private:
  size_t total_, done_ = 0;
  bool tty_, shown_ = false;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace

int measure_batch(const MeasureOptions& o) {
  if (!make_folders(o.out_dir)) {
    fprintf(stderr, "mtf-measure: cannot make the output folder %s: %s\n", o.out_dir.c_str(), strerror(errno));
    return 2;
  }
  std::string scratch = o.out_dir + "/.mtf-measure-XXXXXX";
  if (!mkdtemp(&scratch[0])) {
    fprintf(stderr, "mtf-measure: cannot make a work folder in %s: %s\n", o.out_dir.c_str(), strerror(errno));
    return 2;
  }
  char absolute[PATH_MAX];
  if (!realpath(scratch.c_str(), absolute)) {
    fprintf(stderr, "mtf-measure: cannot resolve %s: %s\n", scratch.c_str(), strerror(errno));
    return 2;
  }
  scratch = absolute;

  const std::vector<std::string> names = names_after_images(o.scans);
  std::vector<ScanOutcome> outcomes(o.scans.size());
  std::vector<size_t> queue;
  for (size_t i = 0; i < o.scans.size(); i++) {
    ScanJob& job = outcomes[i].job;
    job.image = o.scans[i];
    job.data_file = o.data_file.empty() ? without_extension(job.image) + ".txt" : o.data_file;
    job.name = names[i];
    job.scratch = scratch + "/" + std::to_string(i + 1);
    outcomes[i].error = unstartable(job, !o.data_file.empty());
    if (outcomes[i].error.empty()) queue.push_back(i);
  }

  Progress progress(o.scans.size());
  bool files_ok = true;
  for (const ScanOutcome& s : outcomes)
    if (!s.error.empty()) {
      files_ok &= write_scan_files(s, o.out_dir);
      progress.done(s);
    }
  long processors = sysconf(_SC_NPROCESSORS_ONLN);
  const size_t jobs = o.jobs > 0 ? (size_t)o.jobs : (size_t)(processors > 0 ? processors : 1);
  std::map<pid_t, size_t> running;
  size_t next = 0;
  while (next < queue.size() || !running.empty()) {
    while (next < queue.size() && running.size() < jobs) {
      const size_t i = queue[next++];
      const ScanJob& job = outcomes[i].job;
      fflush(nullptr);  // the child must not write this process's buffers again
      if (mkdir(job.scratch.c_str(), 0700) != 0) {
        outcomes[i].error = "cannot make " + job.scratch + ": " + strerror(errno);
      } else {
        const pid_t pid = fork();
        if (pid == 0) run_scan_child(job, o);
        if (pid > 0) {
          running[pid] = i;
          continue;
        }
        outcomes[i].error = std::string("cannot start a process: ") + strerror(errno);
      }
      files_ok &= write_scan_files(outcomes[i], o.out_dir);
      progress.done(outcomes[i]);
    }
    if (running.empty()) continue;
    int status = 0;
    const pid_t pid = waitpid(-1, &status, 0);
    if (pid < 0) {
      if (errno == EINTR) continue;
      fprintf(stderr, "mtf-measure: waiting for the measuring processes: %s\n", strerror(errno));
      return 2;
    }
    const auto it = running.find(pid);
    if (it == running.end()) continue;
    const size_t i = it->second;
    running.erase(it);
    outcomes[i] = collect_scan(outcomes[i].job, status);
    files_ok &= write_scan_files(outcomes[i], o.out_dir);
    progress.done(outcomes[i]);
  }
  progress.finish();
  files_ok &= write_summary(outcomes, o.out_dir);
  nftw(scratch.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);

  bool all_measured = files_ok, all_passed = true;
  for (const ScanOutcome& s : outcomes) {
    all_measured &= s.measured;
    all_passed &= !s.record.spec_failed;
  }
  if (!all_measured) return 2;
  return all_passed ? 0 : 1;
}
