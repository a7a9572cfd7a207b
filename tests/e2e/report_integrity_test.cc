// The report file under stress: programs running at once in one folder each
// leave their reports whole, and a report file that takes no data, or only
// part of a report, is reported instead of being lost in silence.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/mtfexit.h"
#include "base/report_output.h"
#include "support/child_run.h"
#include "support/harness.h"
#include "e2e/operator_answers.h"
#include "support/mtf_arguments.h"
#include "support/scoped_chdir.h"
#include "support/date_mask.h"
#include "support/generated_target.h"

extern char** environ;

// Splits a text into its reports: each ends with the line of stars and two
// blank lines; in the report file every later one follows one blank line.
static std::vector<std::string> split_reports(const std::string& text, bool separated) {
  const std::string end = std::string(80, '*') + "\n\n\n";
  std::vector<std::string> reports;
  size_t from = 0;
  while (from < text.size()) {
    if (separated && !reports.empty()) {
      EXPECT_EQ(text[from], '\n') << "no blank line before report " << reports.size() + 1;
      from++;
    }
    const size_t at = text.find(end, from);
    if (at == std::string::npos) {
      ADD_FAILURE() << "unfinished report at byte " << from;
      break;
    }
    reports.push_back(text.substr(from, at + end.size() - from));
    from = at + end.size();
  }
  return reports;
}

// Where a copy's standard output or error goes: its own file in the folder,
// nowhere (closed), a device, or a descriptor of the test (a pipe).
struct Stream {
  enum Kind { kFile, kClosed, kPath, kDescriptor } kind = kFile;
  std::string path;
  int fd = -1;
  static Stream own_file() { return {kFile, "", -1}; }
  static Stream closed() { return {kClosed, "", -1}; }
  static Stream device(const std::string& path) { return {kPath, path, -1}; }
  static Stream descriptor(int fd) { return {kDescriptor, "", fd}; }
};

static void set_stream(posix_spawn_file_actions_t* files, int target, const Stream& s,
                       const std::string& own_file) {
  switch (s.kind) {
    case Stream::kFile:
    case Stream::kPath:
      posix_spawn_file_actions_addopen(files, target,
                                       (s.kind == Stream::kFile ? own_file : s.path).c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0644);
      break;
    case Stream::kClosed:
      posix_spawn_file_actions_addclose(files, target);
      break;
    case Stream::kDescriptor:
      posix_spawn_file_actions_adddup2(files, s.fd, target);
      break;
  }
}

// Starts copy `i` of mtf in `dir` with standard input from the file "input";
// its standard output and error go to "out<i>" and "err<i>" unless told
// otherwise.
static pid_t start_copy(const ScratchDir& dir, int i, const std::vector<std::string>& args,
                        const Stream& out = {}, const Stream& err = {}) {
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, dir.file("input").c_str(), O_RDONLY, 0);
  set_stream(&files, 1, out, dir.file("out" + std::to_string(i)));
  set_stream(&files, 2, err, dir.file("err" + std::to_string(i)));
  std::vector<char*> argv{const_cast<char*>(MTF_BINARY)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The copy works in `dir`: it is started from there.
  pid_t pid = -1;
  {
    ScopedChdir in_dir(dir.path());
    EXPECT_EQ(posix_spawn(&pid, MTF_BINARY, &files, nullptr, argv.data(), environ), 0);
  }
  posix_spawn_file_actions_destroy(&files);
  return pid;
}

static void expect_end(pid_t pid, int want) {
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == want) << "wait status " << status;
}

TEST(ReportIntegrity, ProgramsRunningAtOnceLeaveEveryReportWhole) {
  ScratchDir dir;
  const int copies = 8, runs_each = 4;
  // Long file names make every report longer than a stream buffer, so a
  // report written as it goes would reach the file in several pieces. The
  // target lies twelve folders of 250-character names deep.
  const Generated target = generate(dir, {"--supersample", "1"});
  std::string deep;
  for (int level = 0; level < 12; level++) {
    deep += std::string(250, (char)('a' + level)) + "/";
    ASSERT_EQ(mkdir(dir.file(deep).c_str(), 0755), 0);
  }
  for (const char* name : {"t.tif", "t.txt"})
    ASSERT_EQ(rename(dir.file(name).c_str(), dir.file(deep + name).c_str()), 0);
  std::vector<std::string> args = mtf_arguments(target.truth);
  args[0] = deep + args[0];
  args[1] = deep + args[1];
  std::string input = "\n";
  // Later runs are interactive: they ask for every input again.
  std::string later = operator_answers(target);
  later.insert(0, deep);
  later.insert(later.find('\n') + 1, deep);
  for (int i = 1; i < runs_each; i++) input += "y\n" + later;
  dir.write("input", input + "n\n");
  // A report already in the file: every run's report then follows a blank
  // line, also the first of copies that start at once.
  const std::string earlier = "earlier report\n";
  dir.write("MTFOUT.txt", earlier);
  std::vector<pid_t> pids;
  for (int i = 0; i < copies; i++) pids.push_back(start_copy(dir, i, args));
  for (pid_t pid : pids) expect_end(pid, 1);

  // Every run's report as standard output showed it, in any order.
  std::vector<std::string> expected;
  for (int i = 0; i < copies; i++) {
    const auto reports = split_reports(mask_dates(dir.read("out" + std::to_string(i))), false);
    ASSERT_EQ(reports.size(), (size_t)runs_each);
    expected.insert(expected.end(), reports.begin(), reports.end());
  }
  const std::string file = mask_dates(dir.read("MTFOUT.txt"));
  ASSERT_EQ(file.substr(0, earlier.size() + 1), earlier + "\n");
  std::vector<std::string> found = split_reports(file.substr(earlier.size() + 1), true);
  ASSERT_EQ(found.size(), expected.size());
  std::sort(expected.begin(), expected.end());
  std::sort(found.begin(), found.end());
  EXPECT_TRUE(found == expected) << "the report file holds reports no run wrote";
}

TEST(ReportIntegrity, ReportFileThatTakesNoDataIsReported) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  ScratchDir dir;
  // Rendered first: the generator's run must not find the endless file.
  dir.write("input", "\n" + operator_answers(generate(dir, {"--supersample", "1"})) + "n\n");
  ASSERT_EQ(symlink("/dev/full", dir.file("MTFOUT.txt").c_str()), 0);
  // The report is lost for the file: the program ends as a failure.
  expect_end(start_copy(dir, 0, {"x"}), 255);
  EXPECT_NE(dir.read("out0").find("End of Report for"), std::string::npos)
      << "standard output is whole";
  EXPECT_NE(dir.read("err0").find(
                "mtf: Could not write the report to MTFOUT.txt: No space left on device\n\n"),
            std::string::npos)
      << dir.read("err0");
}

// Whatever becomes of standard output and error, the report file receives
// every report of a two-image session whole, and nothing else: a closed
// stream takes none of its descriptors, a reader that goes away or a full
// device stops neither the run nor the report file, and a failing standard
// output is said once on standard error and ends the program as a failure.
TEST(ReportIntegrity, StandardStreamsCannotSpoilTheReportFile) {
  ScratchDir dir;
  const std::string answers = operator_answers(generate(dir, {"--supersample", "1"}));
  dir.write("input", "\n" + answers + "y\n" + answers + "n\n");
  expect_end(start_copy(dir, 0, {"x"}), 1);
  const std::string whole = mask_dates(dir.read("MTFOUT.txt"));
  ASSERT_EQ(split_reports(whole, true).size(), 2u);
  const bool have_full = access("/dev/full", W_OK) == 0;
  const std::string said = "mtf: Could not write the report to standard output: ";

  struct Case {
    const char* what;
    Stream out, err;
    int status;
    const char* cause;  // after `said` on standard error; "" when nothing is said
  };
  int gone_reader[2];
  ASSERT_EQ(pipe(gone_reader), 0);
  std::vector<Case> cases = {
      {"standard output closed", Stream::closed(), Stream::own_file(), 1, ""},
      {"standard error closed", Stream::own_file(), Stream::closed(), 1, ""},
      {"reader of standard output gone", Stream::descriptor(gone_reader[1]), Stream::own_file(),
       255, "Broken pipe\n\n"},
  };
  if (have_full)
    cases.push_back({"standard output full", Stream::device("/dev/full"), Stream::own_file(), 255,
                     "No space left on device\n\n"});
  close(gone_reader[0]);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(dir.file("MTFOUT.txt").c_str());
    expect_end(start_copy(dir, 1, {"x"}, c.out, c.err), c.status);
    EXPECT_EQ(mask_dates(dir.read("MTFOUT.txt")), whole);
    if (c.err.kind == Stream::kClosed) continue;
    const std::string err = dir.read("err1");
    const size_t at = err.find(said);
    if (*c.cause == '\0') {
      EXPECT_EQ(at, std::string::npos) << err;
    } else {
      ASSERT_NE(at, std::string::npos) << err;
      EXPECT_EQ(err.compare(at + said.size(), strlen(c.cause), c.cause), 0) << err.substr(at);
      EXPECT_EQ(err.find(said, at + 1), std::string::npos) << "said once";
    }
  }
  close(gone_reader[1]);
}

TEST(ReportIntegrity, FatalEndKeepsTheReportSoFar) {
  ScratchDir dir;
  dir.write("MTFOUT.txt", "earlier report\n");
  const RunResult r = run_in_child(dir, [] {
    ASSERT_TRUE(open_report_file("MTFOUT.txt"));
    report_printf("header\n");
    report_file_printf("verbose part\n");
    mtfexit(-1);
  });
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "header\n");
  EXPECT_EQ(r.report, "earlier report\n\nheader\nverbose part\n");
}

// A file that takes only part of a report (a full disk; here a file size
// limit) is cut back to what it held, so the next report follows a whole one.
TEST(ReportIntegrity, ReportThatDoesNotFitIsCutBack) {
  ScratchDir dir;
  dir.write("MTFOUT.txt", "earlier report\n");
  const RunResult full = run_in_child(dir, [] {
    signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit = {4096, 4096};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    ASSERT_TRUE(open_report_file("MTFOUT.txt"));
    for (int i = 0; i < 1000; i++) report_file_printf("line %d of a long report\n", i);
    mtfexit(1);
  });
  EXPECT_EQ(full.status, 255);
  EXPECT_EQ(full.report, "earlier report\n");
  EXPECT_NE(full.err.find("mtf: Could not write the report to MTFOUT.txt: File too large\n\n"),
            std::string::npos)
      << full.err;
  const RunResult next = run_in_child(dir, [] {
    ASSERT_TRUE(open_report_file("MTFOUT.txt"));
    report_printf("next report\n");
    mtfexit(1);
  });
  EXPECT_EQ(next.status, 1);
  EXPECT_EQ(next.report, "earlier report\n\nnext report\n");
}
