// mtf-measure on a terminal (a pseudo-terminal here): the progress line,
// then the totals of every verdict and where the index is; stopped, one
// line saying how many scans were done and kept and that there is no
// summary.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/generated_target.h"

namespace {

struct TerminalRun {
  std::string shown;  // everything the terminal got, its "\r\n" line ends made "\n"
  int status = -1;    // as waitpid gives it
};

// Runs mtf-measure in `dir` on a new pseudo-terminal until it ends; with
// `sig`, sends it that signal once the file `ready` is there.
TerminalRun on_terminal(const ScratchDir& dir, const std::vector<std::string>& args,
                        const std::string& ready = "", int sig = 0) {
  TerminalRun run;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    std::vector<char*> argv = {const_cast<char*>(MTF_MEASURE_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) signal(s, SIG_DFL);
    execv(MTF_MEASURE_BINARY, argv.data());
    _exit(127);
  }
  if (pid < 0) return run;
  bool signalled = sig == 0;
  for (int idle = 0; idle < 6000;) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 10) > 0) {
      char buf[4096];
      const ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;  // EIO once the terminal's last user has gone
      run.shown.append(buf, (size_t)n);
    } else {
      idle++;
    }
    struct stat st;
    if (!signalled && stat(dir.file(ready).c_str(), &st) == 0) {
      kill(pid, sig);
      signalled = true;
    }
  }
  close(master);
  if (waitpid(pid, &run.status, 0) != pid) run.status = -1;
  for (size_t at; (at = run.shown.find("\r\n")) != std::string::npos;) run.shown.replace(at, 2, "\n");
  return run;
}

TEST(MeasureTerminal, EndsWithTheTotalsAndTheIndex) {
  ScratchDir dir;
  ASSERT_EQ(generate(dir, {"--skew", "0.4"}).run.status, 0);
  const TerminalRun run = on_terminal(dir, {"--out", "o", "t.tif", "missing.tif"});
  ASSERT_TRUE(WIFEXITED(run.status)) << run.shown;
  EXPECT_EQ(WEXITSTATUS(run.status), 2) << run.shown;
  char real[PATH_MAX];
  ASSERT_TRUE(realpath(dir.path().c_str(), real));
  EXPECT_NE(run.shown.find("\r\033[Kmtf-measure: scan 2 of 2, "), std::string::npos) << run.shown;
  const std::string end = "mtf-measure: 2 scans: 0 pass, 0 fail, 0 not_checked, 1 none, 1 error\n"
                          "mtf-measure: results in " + std::string(real) + "/o/index.html\n";
  ASSERT_GE(run.shown.size(), end.size());
  EXPECT_EQ(run.shown.substr(run.shown.size() - end.size()), end) << run.shown;
}

// Six scans one at a time, stopped once the first is done: the line counts
// the scans whose files are there.
TEST(MeasureTerminal, AStopSaysWhatWasKept) {
  for (int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(sig));
    ScratchDir dir;
    ASSERT_EQ(generate(dir, {"--ppi", "800"}).run.status, 0);
    std::vector<std::string> args = {"-j", "1", "--out", "o", "--no-html"};
    for (const char* name : {"a", "b", "c", "d", "e", "f"}) {
      dir.write(std::string(name) + ".tif", dir.read("t.tif"));
      dir.write(std::string(name) + ".txt", dir.read("t.txt"));
      args.push_back(std::string(name) + ".tif");
    }
    const TerminalRun run = on_terminal(dir, args, "o/a.json", sig);
    EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == sig) << run.shown;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(run.shown, m,
                                  std::regex("mtf-measure: stopped by SIG[A-Z]+: ([0-9]) of 6 scans done, "
                                             "their files kept in o; no summary or index written\n$")))
        << run.shown;
    int kept = 0;
    for (const char* name : {"a", "b", "c", "d", "e", "f"})
      kept += !dir.read(std::string("o/") + name + ".report.txt").empty();
    EXPECT_EQ(std::stoi(m[1]), kept);
    EXPECT_GE(kept, 1);
    EXPECT_EQ(dir.read("o/summary.csv"), "");
  }
}

}  // namespace
