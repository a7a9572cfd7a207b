// mtf-measure on a folder of mixed generated scans, every target located:
// each good scan measures as mtf does at the generator's true corners, the
// camera files (PNG, JPEG) measure, and the bad ones are named with their
// reasons without stopping the others. The folder is given as it is, with
// the data files and a system's stray files in it: none becomes a row.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/harness.h"
#include "measure_support.h"
#include "report/report_parser.h"
#include "support/test_images.h"
#include "support/generated_target.h"

namespace {

struct FolderScan {
  std::string name;
  std::vector<std::string> generator;  // mtf-target's options
  std::string image;                   // file name in the folder
  RunResult reference;                 // mtf at the true corners
  std::string failure;                 // why the scan could not be prepared
};

std::vector<FolderScan> read_folder_list() {
  std::ifstream in(std::string(MTF_TEST_SOURCE_DIR) + "/measure/mixed_folder.txt");
  std::vector<FolderScan> scans;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    FolderScan s;
    words >> s.name;
    for (std::string w; words >> w;) s.generator.push_back(w);
    scans.push_back(s);
  }
  return scans;
}

// The generator's own command, "printf 'ANSWERS' | mtf IMAGE DATA ARGS...":
// mtf's answers and arguments, the corners with the three decimals it gives.
bool generator_command(const GroundTruth& truth, std::string* answers,
                       std::vector<std::string>* args) {
  const auto it = truth.item.find("command");
  if (it == truth.item.end() || it->second.size() < 4 || it->second[2] != "|" ||
      it->second[3] != "mtf")
    return false;
  const std::string quoted = it->second[1];
  answers->clear();
  for (size_t i = 1; i + 1 < quoted.size(); i++) {
    if (quoted.compare(i, 2, "\\n") == 0) {
      *answers += '\n';
      i++;
    } else {
      *answers += quoted[i];
    }
  }
  args->assign(it->second.begin() + 4, it->second.end());
  return true;
}

// Generates the scan, measures it with mtf at its true corners and moves
// the image and its data file into the folder under the scan's name.
void prepare(FolderScan* s, const ScratchDir& folder) {
  ScratchDir dir;
  const Generated g = generate(dir, s->generator);
  std::string answers;
  std::vector<std::string> args;
  if (g.run.status != 0 || !generator_command(g.truth, &answers, &args)) {
    s->failure = "mtf-target " + s->name + ": " + g.run.err;
    return;
  }
  s->reference = run_program_in(dir.path(), MTF_BINARY, args, answers, 300);
  s->image = s->name + g.image_path.substr(g.image_path.rfind('.'));
  if (rename(g.image_path.c_str(), folder.file(s->image).c_str()) != 0 ||
      rename(dir.file("t.txt").c_str(), folder.file(s->name + ".txt").c_str()) != 0)
    s->failure = "cannot move " + s->name + " into the folder";
}

std::vector<double> peaks(const std::string& report) {
  std::vector<double> p;
  const ParsedReports parsed = parse_reports(report);
  if (parsed.reports.size() == 1)
    for (const auto& patch : parsed.reports[0].patches) p.push_back(patch.peak);
  return p;
}

TEST(MeasureFolder, LocatedScansMeasureAsMtfAtTheTrueCornersAndBadOnesAreNamed) {
  std::vector<FolderScan> scans = read_folder_list();
  ASSERT_GE(scans.size(), 3u);
  // The last two are spoiled: one holds no target, one has a damaged data
  // file. Only the latter needs generating.
  const size_t good = scans.size() - 2;
  FolderScan& blank = scans[good];
  FolderScan& damaged = scans[good + 1];
  ScratchDir folder;

  std::atomic<size_t> next{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; w++)
    workers.emplace_back([&] {
      for (size_t i; (i = next++) <= good + 1;)
        if (i != good) prepare(&scans[i], folder);
    });
  for (std::thread& t : workers) t.join();
  for (const FolderScan& s : scans) ASSERT_EQ(s.failure, "") << s.name;

  // Camera files, which mtf does not read: measured, with no reference.
  const std::vector<std::pair<std::string, std::vector<std::string>>> camera = {
      {"camera-png", {"--format", "png", "--ppi", "700", "--skew", "1.2"}},
      {"camera-jpeg", {"--format", "jpeg", "--rotate", "90", "--skew", "-0.8"}}};
  for (const auto& c : camera) {
    ScratchDir gen;
    const Generated g = generate(gen, c.second);
    ASSERT_EQ(g.run.status, 0) << g.run.err;
    const std::string suffix = g.image_path.substr(g.image_path.rfind('.'));
    folder.write(c.first + suffix, gen.read(g.image_path.substr(g.image_path.rfind('/') + 1)));
    folder.write(c.first + ".txt", gen.read("t.txt"));
  }
  folder.write("README.txt", "Scans of 4 January\n");
  folder.write(".DS_Store", std::string("\0\0\0\1Bud1\0", 9));

  blank.image = blank.name + ".tif";
  // Diagonal stripes, nothing like a target.
  ASSERT_TRUE(write_tiff(folder.file(blank.image), ramp_scan(1700, 1200)));
  folder.write(blank.name + ".txt", folder.read(scans[0].name + ".txt"));
  const std::string data = folder.read(damaged.name + ".txt");
  folder.write(damaged.name + ".txt", data.substr(0, data.size() / 3) + "\nnot a patch line\n");

  ScratchDir work;  // where it runs, apart from the folder
  const RunResult run = run_program_in(work.path(), MTF_MEASURE_BINARY, {"-j", "4", folder.path()}, "", 600);
  EXPECT_EQ(run.status, 2) << run.err;
  for (const auto& c : camera) {
    const std::string json = work.read("mtf-results/" + c.first + ".json");
    EXPECT_EQ(json_value(json, "status"), "\"measured\"") << c.first << ": " << json;
    EXPECT_NE(json.find("\"located\": true"), std::string::npos) << c.first;
  }
  // A row per scan, named as the scan is: no data file, no stray file.
  const std::string summary = work.read("mtf-results/summary.csv");
  EXPECT_EQ(std::count(summary.begin(), summary.end(), '\n'), (long)(scans.size() + camera.size() + 1))
      << summary;
  EXPECT_EQ(summary.find("-2,"), std::string::npos) << summary;

  for (size_t i = 0; i < good; i++) {
    const FolderScan& s = scans[i];
    SCOPED_TRACE(s.name);
    ASSERT_EQ(s.reference.status, 1) << s.reference.err;
    const std::string json = work.read("mtf-results/" + s.name + ".json");
    EXPECT_EQ(json_value(json, "status"), "\"measured\"") << json;
    EXPECT_NE(json.find("\"located\": true"), std::string::npos);
    const std::vector<double> want = peaks(s.reference.report);
    const std::vector<double> got = peaks(work.read("mtf-results/" + s.name + ".report.txt"));
    ASSERT_FALSE(want.empty());
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < want.size(); k++)
      EXPECT_NEAR(got[k], want[k], 0.003) << "patch " << k + 1;
  }

  // Each bad scan is one line on standard error, naming the scan once, and
  // its JSON's error.
  struct Bad {
    const FolderScan& scan;
    std::string reason, line;
  };
  const std::string no_target = "no sine target of " + folder.file(blank.name) + ".txt found";
  const std::string refused =
      folder.file(damaged.name) + ".txt: not a target data file the measurement accepts";
  for (const Bad& b :
       {Bad{blank, no_target, "mtf-measure: " + folder.file(blank.image) + ": " + no_target},
        Bad{damaged, refused, "mtf-measure: " + folder.file(damaged.image) + ": " + refused + "\n"}}) {
    SCOPED_TRACE(b.scan.name);
    const std::string json = work.read("mtf-results/" + b.scan.name + ".json");
    EXPECT_EQ(json_value(json, "status"), "\"error\"") << json;
    const std::string error = json_value(json, "error");
    EXPECT_NE(error.find(b.reason), std::string::npos) << json;
    EXPECT_EQ(error.find("mtf-measure"), std::string::npos) << json;
    EXPECT_EQ(work.read("mtf-results/" + b.scan.name + ".report.txt"), "");
    EXPECT_NE(run.err.find(b.line), std::string::npos) << run.err;
  }
  EXPECT_NE(run.err.find(", neither a TIFF, PGM, PNG or JPEG scan nor a data file: " +
                         folder.file(".DS_Store") + ", " + folder.file("README.txt") + "\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 3) << run.err;
}

}  // namespace
