// mtf prints the image and data file names as given, so a line break in a
// name carries on over the report's next lines. mtf-report must read such a
// name whole, and refuse a report where the name's lines could pass for
// the report's own, rather than take a piece of it.
#include <gtest/gtest.h>

#include <string>

#include "support/harness.h"
#include "report/report_format.h"
#include "support/mtf_arguments.h"
#include "support/generated_target.h"

namespace {

TEST(NameLineBreak, NamesReadWholeOrTheReportRefused) {
  const struct Case {
    const char* name;
    std::string image, data;
    const char* stem;     // NAME of the files written, "" when refused
    const char* refusal;  // words of the refusal
  } cases[] = {
      {"one break", "./new\nline.tif", "t.txt", "new_line", ""},
      {"breaks in both", "a\n\nb c.tif", "da\nta.txt", "a__b c", ""},
      {"a name holding the data file's line", "x\nData input file name = \t\ty.tif", "t.txt", "",
       "names another image than its header"},
      {"a name holding the report's end", "x\n         End of Report for y.tif", "t.txt", "",
       "incomplete"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const Generated g = generate(dir, {"--ppi", "240", "--skew", "0.7"});
    ASSERT_EQ(g.run.status, 0) << g.run.err;
    dir.write(c.image, dir.read("t.tif"));
    dir.write(c.data, dir.read("t.txt"));
    std::vector<std::string> args = mtf_arguments(g.truth);
    args[0] = c.image;
    args[1] = c.data;
    const RunResult mtf = run_program_in(dir.path(), MTF_BINARY, args, "a\nn\n");
    ASSERT_EQ(mtf.status, 1) << mtf.err;
    ASSERT_NE(mtf.report.find("Image input file name = \t" + c.image + "\n"), std::string::npos);

    const RunResult conv = run_program_in(dir.path(), MTF_REPORT_BINARY, {"--out", "r"}, "");
    if (*c.refusal) {
      EXPECT_EQ(conv.status, 1);
      EXPECT_EQ(conv.err.rfind("mtf-report: MTFOUT.txt:", 0), 0u) << conv.err;
      EXPECT_NE(conv.err.find(c.refusal), std::string::npos) << conv.err;
      EXPECT_EQ(conv.out, "") << "nothing written of a report read wrong";
      continue;
    }
    ASSERT_EQ(conv.status, 0) << conv.err;
    const std::string json = dir.read(std::string("r/") + c.stem + ".json");
    std::string image = c.image, data = c.data;
    for (std::string* s : {&image, &data})
      for (size_t at; (at = s->find('\n')) != std::string::npos;) s->replace(at, 1, "\\n");
    EXPECT_NE(json.find("\"image\": \"" + image + "\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"data_file\": \"" + data + "\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"serial_number\": \"" + g.data.serial + "\""), std::string::npos);
    EXPECT_NE(json.find("\"average\": "), std::string::npos) << "the whole sine table was read";
    EXPECT_NE(dir.read(std::string("r/") + c.stem + ".csv").find("\n" + csv_field(c.image) + "," + csv_field(c.data) + ","),
              std::string::npos);
  }
}

}  // namespace
