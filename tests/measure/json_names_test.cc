// Every JSON document the companions write parses as JSON (and so as UTF-8)
// whatever the scan is called: a name in Latin-1, with quotes, backslashes
// or control characters spoils neither its own file nor the batch summary.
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
                                          {"--json", "--out", "r", "o/nonutf__.report.txt"}, "");
  EXPECT_EQ(report.status, 0) << report.err;

  const RunResult parsed = parse_json_files(dir, {"o", "l", "r"});
  EXPECT_EQ(parsed.status, 0) << parsed.err;
  EXPECT_EQ(parsed.out, std::to_string(scans.size() + 3) + "\n") << "one per scan, the summary, one each";
  EXPECT_NE(dir.read("o/summary.json").find("\"nonutf\\u00ff\\u00fe.tif\""), std::string::npos);
}

}  // namespace
