// A scan whose run never ends cannot hold up mtf-measure: its process is
// ended at the time limit, and a batch asked to stop ends its processes and
// leaves no work folder behind. The hung run is real: the scan is a file
// this test holds a write lease on and does not let go, so the run's first
// open of it waits until the system breaks the lease (45 s by default), as
// it would for a file another program holds.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/generated_target.h"

namespace {

// The seconds the system lets a lease holder keep a file from others.
int lease_break_seconds() {
  std::ifstream f("/proc/sys/fs/lease-break-time");
  int seconds = 0;
  return f >> seconds ? seconds : 0;
}

// hang.tif, with a data file beside it, held under a write lease while the
// object lives. The lease's breaking would signal this process with SIGIO,
// whose default ends it, so that signal is ignored meanwhile.
class HeldScan {
 public:
  explicit HeldScan(const ScratchDir& dir) : old_sigio_(signal(SIGIO, SIG_IGN)) {
    dir.write("hang.txt", "never read\n");
    fd_ = open(dir.file("hang.tif").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    struct stat st;
    if (fd_ >= 0 && write(fd_, "never read\n", 11) == 11 && fstat(fd_, &st) == 0 &&
        fcntl(fd_, F_SETLEASE, F_WRLCK) == 0)
      inode_ = st.st_ino;
  }
  ~HeldScan() {
    if (fd_ >= 0) close(fd_);
    signal(SIGIO, old_sigio_);
  }
  HeldScan(const HeldScan&) = delete;
  HeldScan& operator=(const HeldScan&) = delete;
  // Fails the test when the system grants no lease, or breaks leases too
  // soon for a hang to outlast the test's limits.
  void check() const {
    ASSERT_NE(inode_, (ino_t)0) << "no write lease on the scan: " << strerror(errno);
    ASSERT_GE(lease_break_seconds(), 20) << "the system breaks leases too soon for a hung scan";
  }

  // Whether a process waits to open the scan: /proc/locks lists a waiter
  // ("N: -> ...") under this process's lease on its inode ("N: LEASE ...").
  bool waited_on() const {
    std::ifstream locks("/proc/locks");
    std::vector<std::string> lines;
    for (std::string line; std::getline(locks, line);) lines.push_back(line);
    const std::string pid = " " + std::to_string(getpid()) + " ";
    const std::string inode = ":" + std::to_string(inode_) + " ";
    for (const std::string& lease : lines) {
      if (lease.find(" LEASE ") == std::string::npos || lease.find(pid) == std::string::npos ||
          lease.find(inode) == std::string::npos)
        continue;
      const std::string waiter = lease.substr(0, lease.find(':') + 1) + " -> ";
      for (const std::string& line : lines)
        if (line.compare(0, waiter.size(), waiter) == 0) return true;
    }
    return false;
  }

 private:
  void (*old_sigio_)(int);
  int fd_ = -1;
  ino_t inode_ = 0;
};

// The entries of `folder` whose names start with `prefix`.
std::vector<std::string> entries(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (const dirent* e = readdir(d))
      if (std::string(e->d_name).compare(0, prefix.size(), prefix) == 0) names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

TEST(MeasureHungScan, IsEndedAtTheTimeLimitAndTheOthersMeasured) {
  ScratchDir dir;
  ASSERT_EQ(generate(dir, {}).run.status, 0);
  HeldScan held(dir);
  ASSERT_NO_FATAL_FAILURE(held.check());
  // The limit holds for the good scan too: it must be wide enough for a
  // sanitizer build on a loaded machine to measure it well within it.
  const RunResult run =
      run_program_in(dir.path(), MTF_MEASURE_BINARY, {"--timeout", "5", "hang.tif", "t.tif"}, "");
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_EQ(run.err,
            "mtf-measure: hang.tif: timed out after 5 s (allow more with --timeout SECONDS)\n");
  EXPECT_NE(dir.read("mtf-results/hang.json").find("\"error\": \"timed out after 5 s"),
            std::string::npos);
  EXPECT_NE(dir.read("mtf-results/t.json").find("\"status\": \"measured\""), std::string::npos);
  EXPECT_FALSE(held.waited_on());
  EXPECT_EQ(entries(dir.file("mtf-results"), ".mtf-measure-"), std::vector<std::string>());
}

// Starts mtf-measure on the hung scan without a time limit, waits until its
// measuring process waits on the scan, sends `sig` and returns how the batch
// ended; the measuring process's id in `measuring`.
int stopped_batch(const ScratchDir& dir, const HeldScan& held, int sig,
                  pid_t* measuring = nullptr) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    const int null = open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3; fd++) dup2(null, fd);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) signal(s, SIG_DFL);
    execl(MTF_MEASURE_BINARY, MTF_MEASURE_BINARY, "--timeout", "0", "hang.tif", (char*)nullptr);
    _exit(127);
  }
  for (int waited = 0; waited < 3000 && !held.waited_on(); waited++) usleep(10000);
  EXPECT_TRUE(held.waited_on()) << "the scan's run never opened it";
  // The batch's measuring process, the one child it has.
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                         "/children");
  pid_t child = 0;
  children >> child;
  if (measuring) *measuring = child;
  kill(pid, sig);
  int status = 0;
  for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; waited++) {
    if (waited == 3000) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    usleep(10000);
  }
  return status;
}

TEST(MeasureHungScan, AStopSignalEndsTheBatchAndRemovesItsWorkFolder) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    ScratchDir dir;
    HeldScan held(dir);
    ASSERT_NO_FATAL_FAILURE(held.check());
    const int status = stopped_batch(dir, held, sig);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_FALSE(held.waited_on());
    EXPECT_EQ(entries(dir.file("mtf-results"), ".mtf-measure-"), std::vector<std::string>());
  }
}

// Polls `done` for up to ten seconds.
template <typename Done>
bool within_seconds(Done done) {
  for (int waited = 0; waited < 1000; waited++) {
    if (done()) return true;
    usleep(10000);
  }
  return done();
}

// A batch killed outright cannot end its processes, remove its work folder
// or the temporary file of an output it was writing: its processes end with
// it, and the next batch into the folder removes the work folder it left and
// its temporary files, but not those of live batches, nor a temporary file
// no ended batch's folder owns, nor any other file.
TEST(MeasureHungScan, AKilledBatchsProcessEndsAndItsFolderGoesWithTheNext) {
  ScratchDir dir;
  HeldScan held(dir);
  ASSERT_NO_FATAL_FAILURE(held.check());
  pid_t measuring = 0;
  const int status = stopped_batch(dir, held, SIGKILL, &measuring);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  ASSERT_GT(measuring, 0);
  // Ended, and taken by the process that adopted it.
  const bool ended = within_seconds([&] { return kill(measuring, 0) != 0 && errno == ESRCH; });
  EXPECT_TRUE(ended) << "the scan's process outlived the batch";
  if (!ended) kill(measuring, SIGKILL);
  const std::vector<std::string> left = entries(dir.file("mtf-results"), ".mtf-measure-");
  ASSERT_EQ(left.size(), 1u);

  // A live batch's folder, and one that does not name its owner.
  ASSERT_EQ(mkdir(dir.file("mtf-results/.mtf-measure-live").c_str(), 0700), 0);
  const std::string owner = dir.read("mtf-results/" + left[0] + "/owner");
  ASSERT_NE(owner.find('\n'), std::string::npos) << "the folder names no owner";
  dir.write("mtf-results/.mtf-measure-live/owner",
            std::to_string(getpid()) + owner.substr(owner.find('\n')));
  ASSERT_EQ(mkdir(dir.file("mtf-results/.mtf-measure-unowned").c_str(), 0700), 0);
  // What the killed batch would leave of an output it was writing, beside
  // look-alikes: a live process's, one of an ended process that owns no
  // work folder (the scan's process), and names off the pattern.
  const std::string killed = owner.substr(0, owner.find('\n'));
  const std::string part = ".mtf-part-";
  const std::vector<std::string> gone = {part + killed + "-0", part + killed + "-17"};
  std::vector<std::string> stay = {part + std::to_string(getpid()) + "-0",
                                   part + std::to_string(measuring) + "-0",
                                   part + killed + "-0.html", part + killed + "-", part + killed};
  for (const std::string& name : gone) dir.write("mtf-results/" + name, "cut");
  for (const std::string& name : stay) dir.write("mtf-results/" + name, "cut");
  const RunResult next = run_program_in(dir.path(), MTF_MEASURE_BINARY, {"missing.tif"}, "");
  EXPECT_EQ(next.status, 2) << next.err;
  std::vector<std::string> kept = entries(dir.file("mtf-results"), ".mtf-measure-");
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{".mtf-measure-live", ".mtf-measure-unowned"}));
  std::vector<std::string> parts = entries(dir.file("mtf-results"), part);
  std::sort(parts.begin(), parts.end());
  std::sort(stay.begin(), stay.end());
  EXPECT_EQ(parts, stay);
}

}  // namespace
