// The output folder belongs to the batch: a second batch into it leaves
// exactly its own files there (and every file no batch wrote, or changed
// since), --keep lists the earlier scans with the new ones, and two batches
// at once into one folder cannot be.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/harness.h"
#include "support/generated_target.h"

extern char** environ;

namespace {

// The files of `folder`, the batch's own hidden folder aside.
std::set<std::string> files_in(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != ".." && n != ".mtf-batch") names.insert(n);
    }
    closedir(d);
  }
  return names;
}

std::set<std::string> outputs_of(const std::vector<std::string>& names) {
  std::set<std::string> files = {"summary.csv", "summary.json", "index.html"};
  for (const std::string& n : names)
    for (const char* suffix : {".json", ".report.txt", ".csv", ".svg", ".html"}) files.insert(n + suffix);
  return files;
}

// The lines of summary.csv after the heading, each up to its verdict.
std::vector<std::string> summary_rows(const std::string& csv) {
  std::vector<std::string> rows;
  std::istringstream in(csv);
  std::string line;
  for (std::getline(in, line); std::getline(in, line);) rows.push_back(line);
  return rows;
}

class MeasureFolderOwned : public ::testing::Test {
 protected:
  void SetUp() override {
    const Generated g = generate(dir_, {"--skew", "0.7"});
    ASSERT_EQ(g.run.status, 0) << g.run.err;
    ASSERT_EQ(mkdir(dir_.file("day2").c_str(), 0777), 0);
    for (const char* name : {"a", "b", "c", "day2/a"}) {
      dir_.write(std::string(name) + ".tif", dir_.read("t.tif"));
      dir_.write(std::string(name) + ".txt", dir_.read("t.txt"));
    }
  }
  RunResult measure(std::vector<std::string> args) {
    args.insert(args.begin(), {"--out", "o"});
    return run_program_in(dir_.path(), MTF_MEASURE_BINARY, args, "");
  }
  ScratchDir dir_;
};

TEST_F(MeasureFolderOwned, ASecondBatchLeavesExactlyItsOwnFiles) {
  ASSERT_EQ(measure({"a.tif", "b.tif"}).status, 0);
  dir_.write("o/notes.txt", "the lab's own notes\n");  // no batch wrote it
  dir_.write("o/b.csv", "edited by hand\n");          // changed since
  const RunResult second = measure({"c.tif"});
  EXPECT_EQ(second.status, 0) << second.err;
  std::set<std::string> want = outputs_of({"c"});
  want.insert({"notes.txt", "b.csv"});
  EXPECT_EQ(files_in(dir_.file("o")), want);
  EXPECT_EQ(second.err, "mtf-measure: kept o/b.csv: it changed since an earlier batch wrote it\n");
  EXPECT_EQ(summary_rows(dir_.read("o/summary.csv")).size(), 1u);

  // With the output folder among the inputs, the earlier outputs are not scans.
  const RunResult third = measure({"--diagnostic-image", "c.tif"});
  ASSERT_EQ(third.status, 0) << third.err;
  const RunResult fourth = run_program_in(dir_.path(), MTF_MEASURE_BINARY, {"--out", "o", "o"}, "");
  EXPECT_EQ(fourth.status, 2) << fourth.err;
  EXPECT_NE(fourth.err.find("no scan to measure"), std::string::npos) << fourth.err;
}

TEST_F(MeasureFolderOwned, KeepListsTheEarlierScansWithTheNewOnes) {
  ASSERT_EQ(measure({"a.tif", "b.tif"}).status, 0);
  const std::vector<std::string> first = summary_rows(dir_.read("o/summary.csv"));
  ASSERT_EQ(first.size(), 2u);
  // day2/a.tif is another scan of a kept scan's name; b.tif is measured again.
  const RunResult kept = measure({"--keep", "day2/a.tif", "b.tif"});
  EXPECT_EQ(kept.status, 0) << kept.err;
  const std::vector<std::string> rows = summary_rows(dir_.read("o/summary.csv"));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], first[0]) << "a kept scan's row as its own batch wrote it";
  EXPECT_EQ(rows[1].rfind("a-2,day2/a.tif,", 0), 0u) << rows[1];
  EXPECT_EQ(rows[2].rfind("b,b.tif,", 0), 0u) << rows[2];
  EXPECT_EQ(files_in(dir_.file("o")), outputs_of({"a", "a-2", "b"}));
  const std::string index = dir_.read("o/index.html");
  EXPECT_NE(index.find("3 scans:"), std::string::npos);
  for (const char* page : {"a.html", "a-2.html", "b.html"})
    EXPECT_NE(index.find(std::string("href=\"") + page + "\""), std::string::npos) << page;
  // Without --keep the next batch clears them all.
  ASSERT_EQ(measure({"c.tif"}).status, 0);
  EXPECT_EQ(files_in(dir_.file("o")), outputs_of({"c"}));
}

// A scan kept from a batch without pages has no page, so its row of the
// index leads nowhere; the new scans' rows still lead to theirs.
TEST_F(MeasureFolderOwned, KeptScansWithoutPagesGetNoLink) {
  ASSERT_EQ(measure({"--no-html", "a.tif"}).status, 0);
  const RunResult kept = measure({"--keep", "b.tif"});
  EXPECT_EQ(kept.status, 0) << kept.err;
  const std::string index = dir_.read("o/index.html");
  EXPECT_NE(index.find("2 scans:"), std::string::npos) << index;
  std::set<std::string> links;
  for (size_t at = index.find("href=\""); at != std::string::npos; at = index.find("href=\"", at)) {
    at += 6;
    links.insert(index.substr(at, index.find('"', at) - at));
  }
  EXPECT_EQ(links, std::set<std::string>{"b.html"});
  const std::set<std::string> files = files_in(dir_.file("o"));
  for (const std::string& link : links) EXPECT_EQ(files.count(link), 1u) << link;
}

// The first batch is held still, its lock taken (its manifest written
// under it), while the second one tries.
TEST_F(MeasureFolderOwned, TwoBatchesAtOnceIntoOneFolderTheSecondRefuses) {
  const std::string program = MTF_MEASURE_BINARY;
  const std::string out = dir_.file("o");
  std::vector<std::string> words = {program, "--out", out, "--no-html", dir_.file("a.tif")};
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);
  pid_t first = 0;
  ASSERT_EQ(posix_spawn(&first, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  struct stat st;
  while (stat((out + "/.mtf-batch/manifest").c_str(), &st) != 0 &&
         std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  kill(first, SIGSTOP);
  const RunResult second = measure({"b.tif"});
  kill(first, SIGCONT);
  int status = 0;
  ASSERT_EQ(waitpid(first, &status, 0), first);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(second.status, 2);
  EXPECT_EQ(second.err,
            "mtf-measure: another batch is writing into o: let it end, or give another --out folder\n");
  EXPECT_EQ(files_in(out), (std::set<std::string>{"a.json", "a.report.txt", "a.csv", "a.svg",
                                                  "summary.csv", "summary.json"}));
}

}  // namespace
