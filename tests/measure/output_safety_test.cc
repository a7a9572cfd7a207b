// What mtf-measure's files may do to a folder: replace the names it writes
// and nothing else. A link standing at one of those names is replaced, not
// written through; a write that fails (here a file size limit, as a full
// disk would, and a small disk that fills) leaves no cut file, and then
// neither a summary nor an index.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/generated_target.h"

namespace {

bool is_link(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The hidden names in `folder`: temporary files and work folders a batch
// left behind.
std::vector<std::string> leftovers(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      // The batch's record of the folder stays, by design.
      if (n != "." && n != ".." && n != ".mtf-batch" && n[0] == '.') names.push_back(n);
    }
    closedir(d);
  }
  return names;
}

TEST(MeasureOutputs, LinksAtOutputNamesAreReplacedNotWrittenThrough) {
  ScratchDir dir;
  ASSERT_EQ(generate(dir, {}).run.status, 0);
  ASSERT_EQ(mkdir(dir.file("o").c_str(), 0777), 0);
  const std::vector<std::string> names = {"summary.csv", "summary.json", "index.html",
                                          "t.json",      "t.report.txt", "t.html"};
  for (const std::string& name : names) {
    dir.write("victim-" + name, "precious\n");
    ASSERT_EQ(symlink(("../victim-" + name).c_str(), dir.file("o/" + name).c_str()), 0);
  }
  const RunResult run = run_program_in(dir.path(), MTF_MEASURE_BINARY, {"--out", "o", "t.tif"}, "");
  EXPECT_EQ(run.status, 0) << run.err;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(dir.read("victim-" + name) == "precious\n") << "written through the link";
    EXPECT_FALSE(is_link(dir.file("o/" + name)));
    EXPECT_NE(dir.read("o/" + name), "");
  }
  EXPECT_EQ(leftovers(dir.file("o")), std::vector<std::string>());
}

// mtf-measure run under a limit on the size of the files it writes, with
// the signal that limit sends ignored: every write past it fails as on a
// full disk.
RunResult measure_with_file_limit(const ScratchDir& dir, int kib, const std::vector<std::string>& args) {
  std::vector<std::string> shell = {"-c", "ulimit -f " + std::to_string(2 * kib) +
                                              " && trap '' XFSZ && exec \"$0\" \"$@\"",
                                    MTF_MEASURE_BINARY};
  shell.insert(shell.end(), args.begin(), args.end());
  return run_program_in(dir.path(), "/bin/sh", shell, "");
}

TEST(MeasureOutputs, AFailedWriteLeavesNoCutFileAndNoSummary) {
  ScratchDir dir;
  ASSERT_EQ(generate(dir, {}).run.status, 0);
  // A whole earlier batch in the folder.
  ASSERT_EQ(run_program_in(dir.path(), MTF_MEASURE_BINARY, {"--out", "o", "t.tif"}, "").status, 0);
  const std::string earlier_page = dir.read("o/t.html");
  ASSERT_GT(earlier_page.size(), 16u * 1024);
  ASSERT_EQ(unlink(dir.file("o/t.svg").c_str()), 0);
  // The page, even without its picture, is larger than 8 KiB; the run's
  // own files and the other outputs are not.
  const RunResult run = measure_with_file_limit(dir, 8, {"--out", "o", "t.tif"});
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_NE(run.err.find("mtf-measure: cannot write o/t.html: File too large\n"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("no summary or index written"), std::string::npos) << run.err;
  EXPECT_TRUE(dir.read("o/t.html") == earlier_page) << "the earlier page is cut";
  EXPECT_NE(dir.read("o/t.svg"), "") << "the files that fit are written";
  for (const char* batch_file : {"summary.csv", "summary.json", "index.html"})
    EXPECT_FALSE(exists(dir.file(std::string("o/") + batch_file))) << batch_file;
  EXPECT_EQ(leftovers(dir.file("o")), std::vector<std::string>());

  // A first batch that fails leaves no file at all at the name.
  const RunResult fresh = measure_with_file_limit(dir, 8, {"--out", "fresh", "t.tif"});
  EXPECT_EQ(fresh.status, 2) << fresh.err;
  EXPECT_FALSE(exists(dir.file("fresh/t.html")));
  EXPECT_NE(dir.read("fresh/t.json"), "");
}

// A tmpfs of `kib` KiB at `path` while the object lives: a disk that fills.
class SmallDisk {
 public:
  SmallDisk(const std::string& path, long kib) : path_(path) {
    const std::string size = "size=" + std::to_string(kib) + "k";
    mounted_ = mkdir(path.c_str(), 0777) == 0 &&
               mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, size.c_str()) == 0;
    if (!mounted_) why_ = strerror(errno);
  }
  ~SmallDisk() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }

 private:
  std::string path_, why_;
  bool mounted_ = false;
};

// The page's picture is most of the page: on a disk of half the page's
// size every other file fits, the picture does not. The batch says so and
// is not whole, as for any other file that could not be written.
TEST(MeasureOutputs, APictureThatDoesNotFitIsAFailedWrite) {
  ScratchDir dir;
  ASSERT_EQ(generate(dir, {}).run.status, 0);
  ASSERT_EQ(run_program_in(dir.path(), MTF_MEASURE_BINARY, {"--out", "roomy", "t.tif"}, "").status, 0);
  const size_t page = dir.read("roomy/t.html").size();
  SmallDisk disk(dir.file("full"), (long)(page / 2 / 1024));
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (" << disk.why() << ")";
  const RunResult run =
      run_program_in(dir.path(), MTF_MEASURE_BINARY, {"--out", "full/o", "t.tif"}, "");
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_EQ(run.err,
            "mtf-measure: cannot write the picture of full/o/t.html: No space left on device\n"
            "mtf-measure: no summary or index written, since some files of the batch could not "
            "be; those of an earlier batch in full/o are removed\n");
  EXPECT_NE(dir.read("full/o/t.html").find("The run left no picture"), std::string::npos)
      << "the page, without its picture, is not written";
  for (const char* batch_file : {"summary.csv", "summary.json", "index.html"})
    EXPECT_FALSE(exists(dir.file(std::string("full/o/") + batch_file))) << batch_file;
  EXPECT_EQ(leftovers(dir.file("full/o")), std::vector<std::string>());
}

// A batch whose outputs would take the place of one of its inputs is
// refused before anything is written; the scans' own folder is a fine
// output folder where no name meets.
TEST(MeasureOutputs, OutputsOverInputsRefuseTheBatch) {
  struct Case {
    const char* name;
    std::vector<std::string> scans;  // copies of the target, each with its data file
    std::vector<std::string> args;
    const char* clash;               // "" where the batch runs
  };
  const std::vector<Case> cases = {
      {"report over a data file", {"a", "a.report"}, {"--out", ".", "a.tif", "a.report.tif"},
       "./a.report.txt would replace the input a.report.txt"},
      {"diagnostic image over a scan", {"a", "a_box"},
       {"--out", ".", "--diagnostic-image", "a.tif", "a_box.tif"},
       "./a_box.tif would replace the input a_box.tif"},
      {"the same folder by a link", {"in/a", "in/a.report"},
       {"--out", "linked", "in/a.tif", "in/a.report.tif"},
       "linked/a.report.txt would replace the input in/a.report.txt"},
      {"a data file linked to an output", {"a"}, {"--out", "o", "--data", "link.txt", "a.tif"},
       "o/a.report.txt would replace the input link.txt"},
      {"the summary as the data file", {"a"}, {"--out", ".", "--data", "summary.csv", "a.tif"},
       "./summary.csv would replace the input summary.csv"},
      {"through a folder not made yet", {"a", "a.report"},
       {"--out", "new/..", "a.tif", "a.report.tif"},
       "new/../a.report.txt would replace the input a.report.txt"},
      {"the scans' folder, no name met", {"a", "b"}, {"--out", ".", "a.tif", "b.tif"}, ""},
  };
  ScratchDir target;
  ASSERT_EQ(generate(target, {}).run.status, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    ASSERT_EQ(mkdir(dir.file("in").c_str(), 0777), 0);
    ASSERT_EQ(mkdir(dir.file("o").c_str(), 0777), 0);
    ASSERT_EQ(symlink("in", dir.file("linked").c_str()), 0);
    for (const std::string& scan : c.scans) {
      dir.write(scan + ".tif", target.read("t.tif"));
      dir.write(scan + ".txt", target.read("t.txt"));
    }
    dir.write("summary.csv", target.read("t.txt"));
    dir.write("o/a.report.txt", target.read("t.txt"));
    ASSERT_EQ(symlink("o/a.report.txt", dir.file("link.txt").c_str()), 0);
    const RunResult run = run_program_in(dir.path(), MTF_MEASURE_BINARY, c.args, "");
    if (*c.clash == '\0') {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_NE(dir.read("a.report.txt"), "");
      continue;
    }
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, std::string("mtf-measure: refused: ") + c.clash + " (give another --out folder)\n");
    for (const std::string& scan : c.scans) EXPECT_TRUE(dir.read(scan + ".txt") == target.read("t.txt")) << scan;
    EXPECT_TRUE(dir.read("o/a.report.txt") == target.read("t.txt"));
    EXPECT_FALSE(exists(dir.file("a.json")) || exists(dir.file("in/a.json")) || exists(dir.file("o/a.json")));
    EXPECT_FALSE(exists(dir.file("new")));
    for (const char* folder : {".", "in", "o"})
      EXPECT_EQ(leftovers(dir.file(folder)), std::vector<std::string>()) << "no work folder in " << folder;
  }
}

}  // namespace
