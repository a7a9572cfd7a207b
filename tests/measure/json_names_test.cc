// Every JSON document the companions write parses as JSON (and so as UTF-8)
// whatever the scan is called: a name in Latin-1, with quotes, backslashes
// or control characters spoils neither its own file nor the batch summary.
// The output files keep the scan's name as far as a file name can, and the
// pages show it in UTF-8 too.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/harness.h"
#include "support/generated_target.h"

namespace {

// Python's strict reader on every JSON file of `folders`: status 0 when
// each one parses, and their number on standard output.
RunResult parse_json_files(const ScratchDir& dir, const std::vector<std::string>& folders) {
  std::vector<std::string> args = {
      "python3", "-c",
      "import glob, json, sys\n"
      "files = [f for d in sys.argv[1:] for f in glob.glob(d + '/*.json')]\n"
      "for name in files:\n"
      "    with open(name, encoding='utf-8') as f: json.load(f)\n"
      "print(len(files))\n"};
  args.insert(args.end(), folders.begin(), folders.end());
  return run_program_in(dir.path(), "/usr/bin/env", args, "");
}

TEST(JsonOutputs, ParseForHostileScanNames) {
  ScratchDir dir;
  ASSERT_EQ(generate(dir, {}).run.status, 0);
  const std::vector<std::string> names = {"nonutf\xff\xfe", "quote\"back\\slash", "ctl\x01\ttab",
                                          "cut\xe2\x82"};
  std::vector<std::string> scans;
  for (const std::string& name : names) {
    dir.write(name + ".tif", dir.read("t.tif"));
    dir.write(name + ".txt", dir.read("t.txt"));
    scans.push_back(name + ".tif");
  }
  scans.push_back("missing\xff.tif");  // an error's JSON names it too
  std::vector<std::string> args = {"--out", "o", "--no-html"};
  args.insert(args.end(), scans.begin(), scans.end());
  const RunResult measure = run_program_in(dir.path(), MTF_MEASURE_BINARY, args, "");
  EXPECT_EQ(measure.status, 2) << measure.err;

  ASSERT_EQ(mkdir(dir.file("l").c_str(), 0777), 0);
  const RunResult locate = run_program_in(
      dir.path(), MTF_LOCATE_BINARY, {"--json", names[0] + ".tif", names[0] + ".txt"}, "");
  EXPECT_EQ(locate.status, 0) << locate.err;
  dir.write("l/located.json", locate.out);

  // The report names the scan as it was given.
  const RunResult report = run_program_in(dir.path(), MTF_REPORT_BINARY,
                                          {"--json", "--out", "r", "o/nonutf\\u00ff\\u00fe.report.txt"}, "");
  EXPECT_EQ(report.status, 0) << report.err;

  const RunResult parsed = parse_json_files(dir, {"o", "l", "r"});
  EXPECT_EQ(parsed.status, 0) << parsed.err;
  EXPECT_EQ(parsed.out, std::to_string(scans.size() + 3) + "\n") << "one per scan, the summary, one each";
  EXPECT_NE(dir.read("o/summary.json").find("\"nonutf\\u00ff\\u00fe.tif\""), std::string::npos);
}

// The index and the page of a scan whose name is not UTF-8 are UTF-8 still,
// and show the name's stray bytes as the output names do.
TEST(HtmlOutputs, ValidUtf8ForANameInLatin1) {
  ScratchDir dir;
  ASSERT_EQ(generate(dir, {}).run.status, 0);
  const std::string scan = "scan\xff\xfe";
  dir.write(scan + ".tif", dir.read("t.tif"));
  dir.write(scan + ".txt", dir.read("t.txt"));
  const RunResult measure = run_program_in(dir.path(), MTF_MEASURE_BINARY, {"--out", "o", scan + ".tif"}, "");
  ASSERT_EQ(measure.status, 0) << measure.err;
  for (const std::string page : {"o/index.html", "o/scan\\u00ff\\u00fe.html"}) {
    SCOPED_TRACE(page);
    const RunResult strict = run_program_in(
        dir.path(), "/usr/bin/env",
        {"python3", "-c", "import sys\nopen(sys.argv[1], encoding='utf-8').read()\n", page}, "");
    EXPECT_EQ(strict.status, 0) << strict.err;
    EXPECT_NE(dir.read(page).find("scan\\u00ff\\u00fe.tif"), std::string::npos);
  }
}

// The names a lab's scans have: another script, spaces, a Latin-1 byte, and
// two scans of one name; each keeps its name, and its row of the index
// leads to its page.
TEST(OutputNames, KeepTheScansNames) {
  ScratchDir dir;
  ASSERT_EQ(generate(dir, {}).run.status, 0);
  ASSERT_EQ(mkdir(dir.file("other").c_str(), 0777), 0);
  struct Case {
    std::string scan, name, shown;  // shown: the scan as the index's text gives it
  };
  const std::vector<Case> cases = {{"ünïcødé_扫描.tif", "ünïcødé_扫描", "ünïcødé_扫描.tif"},
                                   {"scan 01 Müller.tif", "scan 01 Müller", "scan 01 Müller.tif"},
                                   {"other/scan 01 Müller.tif", "scan 01 Müller-2", "other/scan 01 Müller.tif"},
                                   {"M\xfcller #1?.tif", "M\\u00fcller #1?", "M\\u00fcller #1?.tif"}};
  std::vector<std::string> args = {"--out", "o"};
  for (const Case& c : cases) {
    dir.write(c.scan, dir.read("t.tif"));
    dir.write(c.scan.substr(0, c.scan.size() - 4) + ".txt", dir.read("t.txt"));
    args.push_back(c.scan);
  }
  const RunResult run = run_program_in(dir.path(), MTF_MEASURE_BINARY, args, "");
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string index = dir.read("o/index.html");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(dir.read("o/" + c.name + ".report.txt"), "");
    // The link, percent-decoded, is the page's name.
    const std::string mark = ".html\">" + c.shown + "</a>";
    const size_t end = index.find(mark);
    ASSERT_NE(end, std::string::npos) << index;
    const size_t begin = index.rfind("href=\"", end) + 6;
    std::string link;
    for (size_t i = begin; i < end; i++)
      if (index[i] == '%') {
        link += (char)std::stoi(index.substr(i + 1, 2), nullptr, 16);
        i += 2;
      } else {
        link += index[i];
      }
    EXPECT_EQ(link, c.name);
    EXPECT_EQ(index.substr(begin, end - begin).find_first_of(" #?\\"), std::string::npos);
  }
}

}  // namespace
