// A scan whose run never ends cannot hold up mtf-measure: its process is
// ended at the time limit, and a batch asked to stop ends its processes and
// leaves no work folder behind. The hung run is real: the scan is a FIFO
// nobody writes, which the run waits on to open.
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

// True once no process holds the FIFO open for reading: its hung run is gone.
bool nobody_reads(const std::string& fifo) {
  const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  if (fd >= 0) close(fd);
  return fd < 0 && errno == ENXIO;
}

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

// A FIFO named hang.tif with a data file beside it.
void make_hung_scan(const ScratchDir& dir) {
  ASSERT_EQ(mkfifo(dir.file("hang.tif").c_str(), 0600), 0);
  dir.write("hang.txt", "never read\n");
}

TEST(MeasureHungScan, IsEndedAtTheTimeLimitAndTheOthersMeasured) {
  ScratchDir dir;
  ASSERT_EQ(generate(dir, {}).run.status, 0);
  make_hung_scan(dir);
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
  EXPECT_TRUE(nobody_reads(dir.file("hang.tif")));
  EXPECT_EQ(entries(dir.file("mtf-results"), ".mtf-measure-"), std::vector<std::string>());
}

// Starts mtf-measure on the hung scan without a time limit, waits until its
// measuring process has started, sends `sig` and returns how it ended; the
// measuring process's id in `measuring`.
int stopped_batch(const ScratchDir& dir, int sig, pid_t* measuring = nullptr) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    const int null = open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3; fd++) dup2(null, fd);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) signal(s, SIG_DFL);
    execl(MTF_MEASURE_BINARY, MTF_MEASURE_BINARY, "--timeout", "0", "hang.tif", (char*)nullptr);
    _exit(127);
  }
  // The batch's measuring process is listed among its children once made.
  const std::string children =
      "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children";
  pid_t child = 0;
  for (int waited = 0; waited < 3000 && !child; waited++) {
    std::ifstream list(children);
    if (!(list >> child)) usleep(10000);
  }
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
    make_hung_scan(dir);
    const int status = stopped_batch(dir, sig);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_TRUE(nobody_reads(dir.file("hang.tif")));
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

// A batch killed outright cannot end its processes or remove its work
// folder: its processes end with it, and the next batch into the folder
// removes the work folder it left, but not those of live batches.
TEST(MeasureHungScan, AKilledBatchsProcessEndsAndItsFolderGoesWithTheNext) {
  ScratchDir dir;
  make_hung_scan(dir);
  pid_t measuring = 0;
  const int status = stopped_batch(dir, SIGKILL, &measuring);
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
  const RunResult next = run_program_in(dir.path(), MTF_MEASURE_BINARY, {"missing.tif"}, "");
  EXPECT_EQ(next.status, 2) << next.err;
  std::vector<std::string> kept = entries(dir.file("mtf-results"), ".mtf-measure-");
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{".mtf-measure-live", ".mtf-measure-unowned"}));
}

}  // namespace
