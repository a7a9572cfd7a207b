// Scans that cannot be started (no image, no data file) are refused before
// any process is made; the others are forked from this single-threaded
// process, so each child starts from a clean copy of it. The process takes
// the signals it waits for (a child's end, a request to stop) in turn with
// sigtimedwait rather than in handlers, so a stop can end the children and
// remove the work folder with nothing half done.
#include "batch.h"

#include <limits.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/input_file.h"
#include "batch_folder.h"
#include "input_clash.h"
#include "input_listing.h"
#include "report/report_names.h"
#include "report/report_verdict.h"
#include "scan_child.h"
#include "scan_export.h"
#include "scan_outcome.h"
#include "work_folder.h"

namespace {

bool make_folders(const std::string& path) {
  for (size_t at = 1; at <= path.size(); at++) {
    if (at < path.size() && path[at] != '/') continue;
    const std::string prefix = path.substr(0, at);
    if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Why a scan cannot be started at all, or "".
std::string unstartable(const ScanJob& job, bool data_given) {
  if (special_file(job.image)) return "cannot read the scan: not a regular file";
  if (access(job.image.c_str(), R_OK) != 0)
    return std::string("cannot read the scan: ") + strerror(errno);
  const std::string data = "cannot read the target data file " + job.data_file + ": ";
  if (special_file(job.data_file)) return data + "not a regular file";
  if (access(job.data_file.c_str(), R_OK) != 0)
    return data + strerror(errno) + (data_given ? "" : " (give the data file with --data)");
  return "";
}

// Threads for the run of a scan started while `at_once` scans (itself
// among them) run or wait to: the processors shared among them, so that
// fifteen runs do not each start fifteen threads and keep the batch's own
// process from its turn, and the last scans of a batch get the processors
// the others leave. At least two: a run spends part of its time in steps of
// one thread (reading, locating, the report), and a second thread lets the
// threaded stages of the others use what those leave.
int run_threads(size_t processors, size_t at_once) {
  const size_t share = (processors + at_once - 1) / std::max<size_t>(at_once, 1);
  return (int)std::min(processors, std::max<size_t>(2, share));
}

off_t file_size(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

// Whether `reason` names the scan itself ("SCAN: ...", "ERROR: SCAN: ...",
// "SCAN is ...").
bool names_scan(const std::string& reason, const std::string& image) {
  for (size_t at = reason.find(image); at != std::string::npos; at = reason.find(image, at + 1)) {
    const size_t end = at + image.size();
    if ((at == 0 || reason[at - 1] == ' ') &&
        (end == reason.size() || reason[end] == ':' || reason[end] == ' '))
      return true;
  }
  return false;
}

class Progress {
 public:
  explicit Progress(size_t total) : total_(total), tty_(isatty(2)) {}
  void done(const ScanOutcome& s) {
    done_++;
    if (!s.measured) {
      clear();
      const bool named = names_scan(s.error, s.job.image);
      fprintf(stderr, "mtf-measure: %s%s%s\n", named ? "" : s.job.image.c_str(), named ? "" : ": ",
              s.error.c_str());
    }
    if (tty_) {
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
      fprintf(stderr, "\r\033[Kmtf-measure: scan %zu of %zu, %s, %.1f s", done_, total_,
              s.job.name.c_str(), seconds);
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
  size_t done() const { return done_; }
  size_t total() const { return total_; }

 private:
  size_t total_, done_ = 0;
  bool tty_, shown_ = false;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

using Clock = std::chrono::steady_clock;

// The signals the batch takes in turn: blocked from the start, so that one
// arriving while the work folder is made waits for the batch to see it.
struct Signals {
  sigset_t waited;     // a child's end, and the requests to stop
  sigset_t unblocked;  // the mask before, restored in the children
  Signals() {
    sigemptyset(&waited);
    sigaddset(&waited, SIGCHLD);
    // A stop signal the batch was told to ignore (nohup) stays ignored.
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
      struct sigaction now;
      if (sigaction(sig, nullptr, &now) == 0 && now.sa_handler != SIG_IGN) sigaddset(&waited, sig);
    }
    sigprocmask(SIG_BLOCK, &waited, &unblocked);
  }
};

// A measuring process and its scan.
struct Running {
  size_t scan;              // index of its scan
  Clock::time_point limit;  // when it is ended unfinished; time_point::max() for never
  bool timed_out = false;   // ended for taking too long
};

// The batch while it runs: the scans, their processes and the signals taken.
class Batch {
 public:
  Batch(const MeasureOptions& o, const Signals& signals, std::vector<ScanOutcome>* outcomes,
        const std::string& scratch, BatchFolder* folder)
      : o_(o),
        signals_(signals),
        folder_(*folder),
        outcomes_(*outcomes),
        scratch_(scratch),
        progress_(outcomes->size()) {}

  // Measures the scans of `queue`; the others are ended already.
  void run(const std::vector<size_t>& queue);
  // Ends a scan: its files written, its progress shown, its folder removed.
  void finish(ScanOutcome& s);
  bool files_ok() const { return files_ok_; }
  void done() { progress_.finish(); }

 private:
  void start(size_t i);
  void start_waiting();
  bool reap();
  void wait();
  [[noreturn]] void stop(int sig);

  const MeasureOptions& o_;
  const Signals& signals_;
  BatchFolder& folder_;
  std::vector<ScanOutcome>& outcomes_;
  const std::string scratch_;
  Progress progress_;
  std::map<pid_t, Running> running_;
  std::vector<size_t> waiting_;  // scans not started yet, the next one last
  size_t processors_ = 1;
  size_t jobs_ = 1;              // processes at once
  bool files_ok_ = true;
};

void Batch::finish(ScanOutcome& s) {
  files_ok_ &= write_scan_files(s, o_.out_dir, o_.html);
  files_ok_ &= folder_.add_scan(s);
  progress_.done(s);
  remove_tree(s.job.scratch);
}

void Batch::start(size_t i) {
  ScanOutcome& s = outcomes_[i];
  fflush(nullptr);  // the child must not write this process's buffers again
  if (mkdir(s.job.scratch.c_str(), 0700) != 0) {
    s.error = "cannot make " + s.job.scratch + ": " + strerror(errno);
    return finish(s);
  }
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // Killed with the batch, however it ends; a batch already gone before
    // the request took hold is seen in the parent's id.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(3);
    sigprocmask(SIG_SETMASK, &signals_.unblocked, nullptr);
    run_scan_child(s.job, o_);
  }
  if (pid < 0) {
    s.error = std::string("cannot start a process: ") + strerror(errno);
    return finish(s);
  }
  const Clock::time_point never = Clock::time_point::max();
  running_[pid] = Running{i, o_.timeout ? Clock::now() + std::chrono::seconds(o_.timeout) : never};
}

void Batch::start_waiting() {
  while (!waiting_.empty() && running_.size() < jobs_) {
    const size_t i = waiting_.back();
    waiting_.pop_back();
    // A thread count given in the environment holds for every run.
    if (!getenv("MTF_THREADS"))
      outcomes_[i].job.threads =
          run_threads(processors_, std::min(jobs_, running_.size() + waiting_.size() + 1));
    start(i);
  }
}

// Collects every process that has ended; false when none had. A process
// that ends makes room for the next scan before its files are written.
bool Batch::reap() {
  bool any = false;
  for (;;) {
    int status = 0;
    const pid_t pid = waitpid(-1, &status, WNOHANG);
    if (pid < 0 && errno == ECHILD) {  // processes lost: nothing would ever end the wait
      for (auto& r : running_) {
        outcomes_[r.second.scan].error = "its measuring process was lost";
        finish(outcomes_[r.second.scan]);
      }
      running_.clear();
      return true;
    }
    if (pid <= 0) return any;
    const auto it = running_.find(pid);
    if (it == running_.end()) continue;
    any = true;
    ScanOutcome& s = outcomes_[it->second.scan];
    s = collect_scan(s.job, status);
    // The run's own words for memory it could not have: under the limit.
    if (!s.measured && o_.memory_limit && s.error.find("--memory-limit") == std::string::npos &&
        (s.error.find("memory") != std::string::npos || s.error.find("Memory") != std::string::npos))
      s.error += " " + memory_limit_note(o_.memory_limit);
    if (it->second.timed_out) {
      s.measured = false;
      s.error = "timed out after " + std::to_string(o_.timeout) +
                " s (allow more with --timeout SECONDS)";
    }
    running_.erase(it);
    start_waiting();
    finish(s);
  }
}

// Waits for a process to end or the first limit to pass, and ends the
// processes past their limit; a stop signal ends the batch.
void Batch::wait() {
  Clock::time_point first = Clock::time_point::max();
  for (const auto& r : running_)
    if (!r.second.timed_out) first = std::min(first, r.second.limit);
  siginfo_t info;
  int sig;
  if (first == Clock::time_point::max()) {
    sig = sigwaitinfo(&signals_.waited, &info);
  } else {
    const long long ns = std::max<long long>(
        0, std::chrono::duration_cast<std::chrono::nanoseconds>(first - Clock::now()).count());
    const timespec left{(time_t)(ns / 1000000000), (long)(ns % 1000000000)};
    sig = sigtimedwait(&signals_.waited, &info, &left);
  }
  if (sig > 0 && sig != SIGCHLD) stop(sig);
  const Clock::time_point now = Clock::now();
  for (auto& r : running_)
    if (!r.second.timed_out && r.second.limit <= now) {
      kill(r.first, SIGKILL);
      r.second.timed_out = true;
    }
}

// Ends the children, removes the work folder and ends this process by the
// signal that asked it to stop.
void Batch::stop(int sig) {
  progress_.finish();
  for (const auto& r : running_) kill(r.first, SIGKILL);
  for (const auto& r : running_) waitpid(r.first, nullptr, 0);
  remove_tree(scratch_);
  const char* name = sig == SIGINT ? "SIGINT" : sig == SIGTERM ? "SIGTERM" : "SIGHUP";
  fprintf(stderr, "mtf-measure: stopped by %s: %zu of %zu scans done, their files kept in %s; no summary or index written\n",
          name, progress_.done(), progress_.total(), o_.out_dir.c_str());
  signal(sig, SIG_DFL);
  sigprocmask(SIG_SETMASK, &signals_.unblocked, nullptr);
  raise(sig);
  _exit(128 + sig);
}

void Batch::run(const std::vector<size_t>& queue) {
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  processors_ = online > 0 ? (size_t)online : 1;
  jobs_ = o_.jobs > 0 ? (size_t)o_.jobs : processors_;
  waiting_.assign(queue.rbegin(), queue.rend());
  start_waiting();
  while (!running_.empty()) {
    if (!reap()) wait();
    start_waiting();
  }
}

// The summary and the index, written last and only beside whole files of
// every scan: they would vouch for pages that are cut or missing. Otherwise
// the previous batch's are removed too, so that none lists scans this batch
// did not write.
bool write_batch_files(const std::vector<ScanOutcome>& outcomes, const MeasureOptions& o,
                       bool scan_files_whole, const std::vector<std::string>& inputs,
                       BatchFolder* folder) {
  if (scan_files_whole && write_summary(outcomes, o.out_dir) &&
      (!o.html || write_batch_index(outcomes, o.out_dir)))
    return folder->add_batch_files(inputs);
  remove_batch_files(o.out_dir);
  fprintf(stderr,
          "mtf-measure: no summary or index written, since some files of the batch could not be; "
          "those of an earlier batch in %s are removed\n",
          o.out_dir.c_str());
  return false;
}

// 2 when a scan could not be measured (or a file not written), else 1 when a
// scan failed or was not checked against the spec asked, else 0: a script
// that reads only the status cannot take an unchecked scan for a pass.
int batch_status(const std::vector<ScanOutcome>& scans, bool files_ok) {
  int status = files_ok ? 0 : 2;
  for (const ScanOutcome& s : scans) {
    const std::string word = scan_verdict(s).word;
    if (word == kErrorVerdict) status = 2;
    if (word == verdict_word(Verdict::kFail) || word == verdict_word(Verdict::kNotChecked))
      status = std::max(status, 1);
  }
  return status;
}

// On a terminal, where no one reads the status: the count of every
// verdict, in the words of the outputs, and where the batch's page is.
void report_totals(const std::vector<ScanOutcome>& scans, size_t kept, const MeasureOptions& o,
                   bool files_ok) {
  if (!isatty(2)) return;
  std::map<std::string, size_t> count;
  for (const ScanOutcome& s : scans) count[scan_verdict(s).word]++;
  std::string line = "mtf-measure: " + std::to_string(scans.size()) + (scans.size() == 1 ? " scan:" : " scans:");
  for (const Verdict::State v : {Verdict::kPass, Verdict::kFail, Verdict::kNotChecked, Verdict::kNoCheck})
    line += " " + std::to_string(count[verdict_word(v)]) + " " + verdict_word(v) + ",";
  line += " " + std::to_string(count[kErrorVerdict]) + " " + kErrorVerdict;
  if (kept) line += "; " + std::to_string(kept) + " of earlier batches listed with them";
  fprintf(stderr, "%s\n", line.c_str());
  char folder[PATH_MAX];
  if (files_ok && realpath(o.out_dir.c_str(), folder))
    fprintf(stderr, "mtf-measure: results in %s/%s\n", folder, o.html ? "index.html" : "summary.csv");
}

// One line for the files a batch passed over, so that a scan misnamed or
// misplaced is seen.
void report_skipped(const std::vector<std::string>& skipped) {
  if (skipped.empty()) return;
  std::string line = "mtf-measure: skipped " + std::to_string(skipped.size()) +
                     (skipped.size() == 1 ? " file" : " files") +
                     ", neither a TIFF, PGM, PNG or JPEG scan nor a data file:";
  for (size_t i = 0; i < skipped.size(); i++) line += (i ? ", " : " ") + skipped[i];
  fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

int measure_batch(const MeasureOptions& o) {
  const Signals signals;
  ListingRules rules;
  rules.recursive = o.recursive;
  rules.raw = o.raw;
  rules.data_file = o.data_file;
  // What the folder holds now; read again under its lock.
  const Manifest earlier = read_manifest(o.out_dir);
  rules.excluded = manifest_entries(o.out_dir, earlier);
  struct stat out_folder;
  if (stat(o.out_dir.c_str(), &out_folder) == 0)
    rules.excluded.push_back(FileEntry(out_folder.st_dev, out_folder.st_ino));
  const InputListing listing = list_inputs(o.scans, rules);
  for (const std::string& error : listing.errors) fprintf(stderr, "mtf-measure: %s\n", error.c_str());
  if (listing.scans.empty()) {
    fprintf(stderr, "mtf-measure: no scan to measure (a folder's TIFF, PGM, PNG and JPEG files are)\n");
    report_skipped(listing.skipped);
    return 2;
  }
  const std::vector<std::string>& scans = listing.scans;
  std::vector<std::string> kept_names;
  for (const ManifestScan& kept : scans_kept(earlier, scans, o.keep)) kept_names.push_back(kept.name);
  const std::vector<std::string> names = names_after_images(scans, kept_names);
  std::vector<ScanOutcome> outcomes(scans.size());
  std::vector<std::string> inputs;
  for (size_t i = 0; i < scans.size(); i++) {
    ScanJob& job = outcomes[i].job;
    job.image = scans[i];
    job.data_file = data_file_of(job.image, o.data_file);
    job.name = names[i];
    inputs.push_back(job.image);
    inputs.push_back(job.data_file);
  }
  const bool box = o.letters.find_first_of("dD") != std::string::npos;
  const std::string clash = output_over_input(output_paths(o.out_dir, names, o.html, box), inputs);
  if (!clash.empty()) {
    fprintf(stderr, "mtf-measure: refused: %s (give another --out folder)\n", clash.c_str());
    return 2;
  }
  if (!make_folders(o.out_dir)) {
    fprintf(stderr, "mtf-measure: cannot make the output folder %s: %s\n", o.out_dir.c_str(),
            strerror(errno));
    return 2;
  }
  BatchFolder folder(o);
  if (!folder.take(scans)) return 2;
  remove_stale_work_folders(o.out_dir);
  const std::string scratch = make_work_folder(o.out_dir);
  if (scratch.empty()) return 2;

  std::vector<size_t> queue;
  for (size_t i = 0; i < scans.size(); i++) {
    ScanJob& job = outcomes[i].job;
    job.scratch = scratch + "/" + std::to_string(i + 1);
    outcomes[i].error = unstartable(job, !o.data_file.empty());
    if (outcomes[i].error.empty()) queue.push_back(i);
  }
  // Largest files first: a long scan started last would end the batch alone.
  std::stable_sort(queue.begin(), queue.end(), [&](size_t a, size_t b) {
    return file_size(outcomes[a].job.image) > file_size(outcomes[b].job.image);
  });

  Batch batch(o, signals, &outcomes, scratch, &folder);
  for (ScanOutcome& s : outcomes)
    if (!s.error.empty()) batch.finish(s);
  batch.run(queue);
  batch.done();
  std::vector<ScanOutcome> listed = folder.kept();
  listed.insert(listed.end(), outcomes.begin(), outcomes.end());
  const bool files_ok = write_batch_files(listed, o, batch.files_ok(), inputs, &folder);
  remove_tree(scratch);
  report_skipped(listing.skipped);
  report_totals(outcomes, folder.kept().size(), o, files_ok);
  return std::max(batch_status(outcomes, files_ok), listing.errors.empty() ? 0 : 2);
}
