// The run frame seen from outside: banner and menu, option conflicts and
// their statuses, the report frame on standard output and in MTFOUT.txt,
// the blank line between reports, and where the report file goes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "support/harness.h"
#include "e2e/operator_answers.h"
#include "support/date_mask.h"
#include "support/generated_target.h"

static size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

static bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

static const std::string kStars(80, '*');

// The generator's sample sine target ("t.tif", "t.txt"), rendered once, and
// once more with inverted values for option f; each test copies it into its
// own folder.
struct SampleTarget {
  explicit SampleTarget(std::vector<std::string> options) {
    options.insert(options.end(), {"--supersample", "1"});
    target = generate(folder, options);
  }
  ScratchDir folder;
  Generated target;
};

static const SampleTarget& sample(bool inverted) {
  if (inverted) {
    static const SampleTarget reversed({"--invert"});
    return reversed;
  }
  static const SampleTarget plain({});
  return plain;
}

static void write_inputs(const std::string& folder, bool inverted = false) {
  const std::string from = sample(inverted).folder.path() + "/";
  const std::string cmd = "cp '" + from + "t.tif' '" + from + "t.txt' '" + folder + "/'";
  ASSERT_EQ(system(cmd.c_str()), 0);
}

static std::string sample_answers(bool inverted = false) {
  return operator_answers(sample(inverted).target);
}

// Options, the inputs of one run of the sample target, then what follows.
static std::string run_input(const std::string& options, const std::string& then,
                             bool inverted = false) {
  return options + sample_answers(inverted) + then;
}

// The report header of the sample target, as far as the inputs decide it.
static std::string sample_header(const std::string& image, const std::string& data) {
  return "<date>\tv" MTF_VERSION "\n"
         "Target Serial Number is:\tMTFGEN-S1\n"
         "Image input file name = \t" +
         image +
         "\n"
         "Data input file name = \t\t" +
         data +
         "\n"
         "\nInput coordinates of inner corners of target image:\n"
         "Upper Left Col =\t\t217.61\tUpper Left Row =\t217.61\n"
         "Upper Right Col =\t\t1477.45\tUpper Right Row =\t217.61\n"
         "Lower Left Col =\t\t217.61\tLower Left Row =\t965.642\n"
         "\nInput image columns = 1697, rows = 1185\n"
         "MTF direction = \tHorizontal\n";
}

static std::string end_of_report(const std::string& image) {
  return "\n         End of Report for " + image + "\n" + kStars + "\n\n\n";
}

static const char kMenu[] =
    "  a      Output average MTF (in addition to peak MTF) \n"
    "  b      Auto refine input corner coordinates \n"
    "  c      Select I/O curve fit type for sine tgt (instead of autofit) \n"
    "  d      Create diagnostic image (_box.tif) \n"
    "  e      Verbose output \n"
    "  f      Reverse image polarity \n"
    "  g      Digital camera assessment \n"
    "  j      Compare output to PIV spec \n"
    "  k      Compare output to App. F spec \n"
    "  p      Printer MTF assessment \n"
    "  r      Help & Program Notice \n\n"
    "Enter run options...or...Press RETURN if none:  ";

TEST(RunFrame, ReportOnStandardOutputAndInReportFile) {
  ScratchDir dir;
  write_inputs(dir.path());
  const RunResult r = run_program_in(dir.path(), MTF_BINARY, {"x"}, run_input("\n", "n\n"));
  EXPECT_EQ(r.status, 1);
  const std::string out = mask_dates(r.out);
  EXPECT_EQ(out.rfind(sample_header("t.tif", "t.txt"), 0), 0u) << out;
  EXPECT_TRUE(ends_with(out, end_of_report("t.tif"))) << out;
  EXPECT_EQ(r.report, r.out) << "a first report starts the file without a blank line";
  EXPECT_EQ(r.err.rfind("\n\n\n\n********", 0), 0u) << "the banner comes first";
  EXPECT_NE(r.err.find(std::string("**\n\n\n\n\n\n\n") + kMenu + "\n\n Enter image filename:"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(ends_with(r.err, "\nProcess another image [y/n]?\t\n\n")) << r.err;
  EXPECT_EQ(r.err.find("Program ended."), std::string::npos) << "only without arguments";
}

TEST(RunFrame, FrameLinesOfTheOptions) {
  ScratchDir dir;
  write_inputs(dir.path(), true);
  const RunResult r =
      run_program_in(dir.path(), MTF_BINARY, {"x"}, run_input("fej\n", "n\n", true));
  EXPECT_EQ(r.status, 1) << r.err;
  const std::string note = "\nNOTE: Original image polarity was reversed by user request.\n";
  const std::string extended =
      "\n\nEXTENDED output printed to MTFOUT file includes:\n\tSine Patch data\n"
      "\tAliasing data\n\tAliasing summary\n\tDensity Patch data\n\tGray-to-Reflectance curve\n\n";
  const size_t at_note = r.out.find(note);
  const size_t at_spec = r.out.find("PIV spec check applied.");
  ASSERT_NE(at_note, std::string::npos) << r.out;
  ASSERT_NE(at_spec, std::string::npos) << r.out;
  EXPECT_LT(at_note, at_spec);
  EXPECT_TRUE(ends_with(r.out, extended + end_of_report("t.tif"))) << r.out;
  // The file has the gray-to-reflectance table of the 8-bit image instead of
  // the list; its values belong to the tone curve, here its lines are counted.
  EXPECT_EQ(r.report.find("EXTENDED output"), std::string::npos);
  EXPECT_NE(r.report.find(note), std::string::npos);
  static const std::regex value_line("\n[0-9]+\t\t[^\n]*");
  const size_t table = r.report.find("\nGray     \tReflectance\n\n");
  ASSERT_NE(table, std::string::npos);
  const std::string rows = r.report.substr(table);
  EXPECT_EQ(std::distance(std::sregex_iterator(rows.begin(), rows.end(), value_line),
                          std::sregex_iterator()),
            256);
  EXPECT_TRUE(ends_with(r.report, end_of_report("t.tif")));
}

TEST(RunFrame, SuccessiveReportsAreSeparatedByOneBlankLine) {
  ScratchDir dir;
  write_inputs(dir.path());
  const RunResult first = run_program_in(dir.path(), MTF_BINARY, {"x"}, run_input("\n", "n\n"));
  EXPECT_EQ(first.status, 1);
  const RunResult second = run_program_in(dir.path(), MTF_BINARY, {"x"}, run_input("\n", "n\n"));
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(mask_dates(second.report), mask_dates(first.report + "\n" + first.report));
}

// The blank line goes into a report file that exists, empty or not, when
// the run opens it, and stays there when the run ends before its report.
TEST(RunFrame, RunsEndingEarlyStillSeparateTheirReport) {
  struct Case {
    const char* what;
    bool exists;
    std::string before;
    std::vector<std::string> args;
    std::string after;
  };
  const std::vector<std::string> missing_data = {"t.tif", "gone.txt", "1", "2", "3",
                                                 "4",     "5",        "6", "H"};
  const Case cases[] = {
      {"no file, end of input", false, "", {"x"}, ""},
      {"empty file, end of input", true, "", {"x"}, "\n"},
      {"a report, end of input", true, "report\n", {"x"}, "report\n\n"},
      {"a report, data file missing", true, "report\n", missing_data, "report\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    write_inputs(dir.path());
    if (c.exists) dir.write("MTFOUT.txt", c.before);
    const RunResult r = run_program_in(dir.path(), MTF_BINARY, c.args, "\n");
    EXPECT_EQ(r.status, 255) << r.err;
    EXPECT_EQ(access(dir.file("MTFOUT.txt").c_str(), F_OK), 0);
    EXPECT_EQ(r.report, c.after);
  }
}

TEST(RunFrame, OnlyYOrCapitalYProcessesAnotherImage) {
  ScratchDir dir;
  write_inputs(dir.path());
  const std::string answers = sample_answers();
  const std::string input = run_input("\n", "y\n") + answers + "Y\n" + answers + "yes\ny\n";
  const RunResult r = run_program_in(dir.path(), MTF_BINARY, {"x"}, input);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(count_of(r.out, "End of Report for"), 3u);
  EXPECT_EQ(count_of(r.err, "Process another image [y/n]?"), 3u);
  // Within one program start, too, each later report follows a blank line.
  const std::string one = mask_dates(r.out).substr(0, mask_dates(r.out).size() / 3);
  EXPECT_EQ(mask_dates(r.report), one + "\n" + one + "\n" + one);
}

TEST(RunFrame, OptionErrorsEndBeforeAnyReport) {
  struct Case {
    const char* input;
    int status;
    const char* message;  // the end of standard error
  };
  const Case cases[] = {
      {"x\n", 1, " INVALID OPTION INPUT\n"},
      {"a\tb\n", 1, " INVALID OPTION INPUT\n"},  // a tab is no blank
      {"ab\r\n", 1, " INVALID OPTION INPUT\n"},
      {"jk\n", 255, "Options 'j' and 'k' cannot be used together\n\n*************** HELP"},
      {"k j\n", 255, "Options 'j' and 'k' cannot be used together\n\n*************** HELP"},
      {"pg\n", 1, "\nERROR: Options 'p' and 'g' are incompatible. Exiting\n\n"},
      {"gP\n", 1, "\nERROR: Options 'p' and 'g' are incompatible. Exiting\n\n"},
      {"c\n", 255, "mtf: end of input while waiting for the curve fit number\n"},
      {"c\nseven\n", 255, "(5 to 9, or 0 for automatic)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    ScratchDir dir;
    const RunResult r = run_program_in(dir.path(), MTF_BINARY, {"x"}, c.input);
    EXPECT_EQ(r.status, c.status);
    const std::string message = c.message;
    const size_t at = r.err.find(message);
    ASSERT_NE(at, std::string::npos) << r.err;
    if (message.find("HELP") != std::string::npos) {
      // The help text ends the output.
      const std::string help_end = "More detail in: \n";
      EXPECT_NE(r.err.find(help_end, at), std::string::npos);
    } else {
      EXPECT_EQ(r.err.substr(at), message);
    }
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(access(dir.file("MTFOUT.txt").c_str(), F_OK), -1) << "no report file";
  }
}

// Option r prints the notices, then the help, then the run goes on with
// what follows: the run itself, or a later option's failure.
TEST(RunFrame, HelpOptionPrintsNoticesBeforeWhatFollows) {
  struct Case {
    const char* what;
    std::string input;
    const char* then;  // what standard error shows after the help
    bool reports;      // the run reaches its report
  };
  const Case cases[] = {
      {"the run goes on", run_input("r\n", "n\n"), "Process another image [y/n]?", true},
      {"a later option fails", "rpg\n", "ERROR: Options 'p' and 'g' are incompatible", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    if (c.reports) write_inputs(dir.path());
    const RunResult r = run_program_in(dir.path(), MTF_BINARY, {"x"}, c.input);
    EXPECT_EQ(r.status, 1);
    const size_t notice = r.err.find("DATA RIGHTS NOTICE");
    const size_t help = r.err.find("*************** HELP ***************\n");
    const size_t then = r.err.find(c.then);
    ASSERT_NE(notice, std::string::npos);
    ASSERT_NE(help, std::string::npos);
    ASSERT_NE(then, std::string::npos);
    EXPECT_LT(notice, help);
    EXPECT_LT(help, then);
    EXPECT_EQ(r.report.find("End of Report for") != std::string::npos, c.reports);
  }
}

TEST(RunFrame, OverlongFileNameArgumentIsRefused) {
  const std::string huge(5000, 'n');
  struct Case {
    std::string image, data;
    const char* names;
  };
  const Case cases[] = {{huge, "t.dat", "argument 1 (image file name)"},
                        {"i.tif", huge, "argument 2 (target data file name)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names);
    ScratchDir dir;
    const RunResult r = run_program_in(dir.path(), MTF_BINARY,
                                       {c.image, c.data, "1", "2", "3", "4", "5", "6", "H"}, "\n");
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.err.find(c.names), std::string::npos) << r.err.substr(r.err.size() - 200);
    EXPECT_EQ(access(dir.file("MTFOUT.txt").c_str(), F_OK), -1);
  }
}

// A folder in the report file's place defeats every user, root included; a
// FIFO without a reader would block the open, one with a reader swallow
// the reports: neither is a file that can keep them, and the run fails
// with the status of a fatal error, never the normal end's 1.
TEST(RunFrame, ReportFileThatCannotBeOpenedIsAFailure) {
  for (const bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "FIFO" : "folder");
    ScratchDir dir;
    const std::string name = dir.file("MTFOUT.txt");
    ASSERT_EQ(fifo ? mkfifo(name.c_str(), 0644) : mkdir(name.c_str(), 0755), 0);
    const RunResult r = run_program_in(dir.path(), MTF_BINARY, {"x"}, "\n", 20);
    ASSERT_NE(r.status, -1) << "killed: the run hung";
    EXPECT_EQ(r.status, 255);
    const std::string message = "Can't open MTFOUT.txt\n";
    ASSERT_GE(r.err.size(), message.size());
    EXPECT_EQ(r.err.substr(r.err.size() - message.size()), message);
    EXPECT_EQ(r.out, "");
  }
}

// Started without arguments through an absolute path, the program works in
// the folder that holds it. A link to the binary in a folder of the test's
// choice shows that folder being used.
static std::string link_program_into(const ScratchDir& dir, const std::string& folder) {
  std::string path = dir.file(folder);
  if (path[0] != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) path = std::string(cwd) + "/" + path;
  }
  EXPECT_EQ(mkdir(path.c_str(), 0755), 0);
  EXPECT_EQ(symlink(MTF_BINARY, (path + "/mtf").c_str()), 0);
  return path;
}

TEST(RunFrame, WithoutArgumentsTheReportGoesBesideTheProgram) {
  ScratchDir dir;
  const std::string bin = link_program_into(dir, "bin");
  write_inputs(bin);
  const RunResult r = run_program_in(dir.path(), bin + "/mtf", {}, run_input("\n", "n\n"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(access((bin + "/MTFOUT.txt").c_str(), F_OK), 0);
  EXPECT_EQ(r.report, "") << "nothing in the folder the program was started from";
  const std::string end = "\nProcess another image [y/n]?\t\n\nProgram ended.";
  ASSERT_GE(r.err.size(), end.size());
  EXPECT_EQ(r.err.substr(r.err.size() - end.size()), end);
}

TEST(RunFrame, ArgumentsBelowTheStreamlinedCountAreIgnored) {
  ScratchDir dir;
  const std::string bin = link_program_into(dir, "bin");
  write_inputs(dir.path());
  const RunResult r =
      run_program_in(dir.path(), bin + "/mtf", {"a", "b", "1", "2"}, run_input("\n", "n\n"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(access((bin + "/MTFOUT.txt").c_str(), F_OK), -1);
  EXPECT_NE(r.report.find("Image input file name = \tt.tif\n"), std::string::npos) << r.report;
}

// Runs `program` without arguments in `dir` with `input` on standard input,
// as an unprivileged user when the test runs as root (root may write into
// any folder). Status 127 when that user cannot start the program.
static RunResult run_unprivileged(const ScratchDir& dir, const std::string& program,
                                  const std::string& input) {
  dir.write(".stdin", input);
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    const int in = open(".stdin", O_RDONLY);
    const int out = open(".stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, 0), dup2(out, 1), dup2(err, 2);
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(127);
    execl(program.c_str(), program.c_str(), (char*)nullptr);
    _exit(127);
  }
  RunResult r;
  int wstatus = 0;
  if (pid > 0) waitpid(pid, &wstatus, 0);
  r.status = pid > 0 && WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  r.out = dir.read(".stdout");
  r.err = dir.read(".stderr");
  r.report = dir.read("MTFOUT.txt");
  return r;
}

// Installed in a folder the user cannot write (a system folder), the
// program stays in the folder it was started from and says so.
TEST(RunFrame, UnwritableProgramFolderIsNotUsed) {
  ScratchDir dir;
  const std::string bin = link_program_into(dir, "bin");
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  ASSERT_EQ(chmod(bin.c_str(), 0555), 0);
  const RunResult r = run_unprivileged(dir, bin + "/mtf", "\n");
  chmod(bin.c_str(), 0755);
  if (r.status == 127) GTEST_SKIP() << "an unprivileged user cannot start the program here";
  EXPECT_EQ(r.status, 255) << r.err;
  EXPECT_NE(r.err.find("mtf: The program's folder " + bin +
                       " is not writable; working in the current folder.\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(access(dir.file("MTFOUT.txt").c_str(), F_OK), 0) << "the report file is where it started";
}
