// Which files a batch takes for scans: folders by their files' first bytes
// (never by name), -r into sub-folders but never into hidden ones, the
// output folder or a loop of links; data files, given or found, never;
// anything else listed once as skipped. The files only begin like images,
// so each scan taken ends as an error row of the summary: the rows show what
// was taken, in the order taken.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/harness.h"

namespace {

// The image column of summary.csv, one entry per row.
std::vector<std::string> summary_images(const std::string& csv) {
  std::vector<std::string> images;
  std::istringstream in(csv);
  std::string line;
  std::getline(in, line);  // the heading
  while (std::getline(in, line)) {
    const size_t a = line.find(','), b = line.find(',', a + 1);
    images.push_back(line.substr(a + 1, b - a - 1));
  }
  return images;
}

// The list of the skipped-files line, "" when there is none.
std::string skipped_list(const std::string& err) {
  const std::string mark = "nor a data file: ";
  const size_t at = err.find(mark);
  if (at == std::string::npos) return "";
  return err.substr(at + mark.size(), err.find('\n', at) - at - mark.size());
}

struct Case {
  const char* what;
  std::vector<std::string> args;
  std::vector<std::string> scans;  // as summary.csv lists them
  std::string skipped;
};

TEST(MeasureInputs, FoldersByContentDataFilesNeverScans) {
  ScratchDir dir;
  for (const char* folder : {"in", "in/sub", "in/.hidden", "in/res"})
    ASSERT_EQ(mkdir(dir.file(folder).c_str(), 0777), 0);
  dir.write("in/a.tif", std::string("II*\0junk", 8));
  dir.write("in/a.txt", "data");
  dir.write("in/b.scan", "P5\n1 1\n255\n");  // a PGM by content, whatever its name
  dir.write("in/c.PNG", "\x89PNG\r\n\x1a\n....");
  dir.write("in/notes.tif", "named like a scan, but text");
  dir.write("in/README.txt", "read me");
  dir.write("in/.DS_Store", std::string("\0\0\0\1Bud1", 8));
  dir.write("in/raw.raw", std::string(16, '\x80'));  // no signature: never taken from a folder
  dir.write("in/raw.txt", "data");
  dir.write("in/sub/d.jpg", "\xff\xd8\xff\xe0");
  dir.write("in/sub/d.txt", "data");
  dir.write("in/.hidden/e.tif", std::string("MM\0*", 4));
  dir.write("in/res/old_box.tif", std::string("II*\0", 4));
  ASSERT_EQ(symlink("..", dir.file("in/sub/up").c_str()), 0);  // a loop with -r
  ASSERT_EQ(mkfifo(dir.file("in/fifo").c_str(), 0666), 0);   // opened, it would block

  const std::string others =
      "in/.DS_Store, in/README.txt, in/fifo, in/notes.tif, in/raw.raw, in/raw.txt";
  const std::vector<std::string> top = {"in/a.tif", "in/b.scan", "in/c.PNG"};
  const std::vector<std::string> all = {"in/a.tif", "in/b.scan", "in/c.PNG", "in/sub/d.jpg"};
  for (const Case& c : {
           Case{"a folder", {"in"}, top, others},
           Case{"its sub-folders, but not the output folder", {"-r", "in", "--out", "in/res"}, all,
                others},
           Case{"a shell's glob", {"in/a.txt", "in/a.tif", "in/README.txt"}, {"in/a.tif"}, "in/README.txt"},
           Case{"raw scans named", {"--raw", "1,1,0", "in/raw.txt", "in/raw.raw"}, {"in/raw.raw"}, ""},
           Case{"one data file for all", {"--data", "in/raw.txt", "in/raw.txt", "in/sub"},
                {"in/sub/d.jpg"}, "in/sub/d.txt"},
           Case{"a folder and a file", {"in/sub", "in/notes.tif"}, {"in/sub/d.jpg", "in/notes.tif"}, ""},
       }) {
    SCOPED_TRACE(c.what);
    unlink(dir.file("mtf-results/summary.csv").c_str());
    unlink(dir.file("in/res/summary.csv").c_str());
    std::vector<std::string> args = {"--no-html"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult run = run_program_in(dir.path(), MTF_MEASURE_BINARY, args, "", 30);
    EXPECT_EQ(run.status, 2) << run.err;  // every scan taken is an error
    const bool own_out = c.args.size() > 2 && c.args[2] == "--out";
    EXPECT_EQ(summary_images(dir.read(own_out ? "in/res/summary.csv" : "mtf-results/summary.csv")),
              c.scans)
        << run.err;
    EXPECT_EQ(skipped_list(run.err), c.skipped) << run.err;
  }
}

TEST(MeasureInputs, AFolderWithoutScansIsRefused) {
  ScratchDir dir;
  ASSERT_EQ(mkdir(dir.file("in").c_str(), 0777), 0);
  dir.write("in/README.txt", "read me");
  const RunResult run = run_program_in(dir.path(), MTF_MEASURE_BINARY, {"in"}, "");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("mtf-measure: no scan to measure"), std::string::npos) << run.err;
  EXPECT_EQ(skipped_list(run.err), "in/README.txt");
  EXPECT_EQ(access(dir.file("mtf-results").c_str(), F_OK), -1) << "nothing written";
}

}  // namespace
