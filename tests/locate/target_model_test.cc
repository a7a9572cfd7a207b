// The locator's target model from the measurement's own data file reader: a
// file the reader refuses is an error line, not the end of the program, and
// none of the reader's messages reach the caller's standard streams; the
// next file is read from a clean run state.
#include "locate/target_model.h"

#include <gtest/gtest.h>

#include <string>

#include "base/run_state.h"
#include "support/scratch_dir.h"

namespace {

// Two density patches and a sine patch on a 100 x 50 mm target; the
// density, type and modulation lines can be replaced.
std::string data_file(const std::string& second_density = "1.5", const std::string& sine_type = "s",
                      const std::string& modulation = "0.6") {
  return "SN1\n3\n100\n50\n"
         "D1\nd\n0\n0\n10\n10\n0.05\n"
         "D2\nd\n20\n0\n10\n10\n" +
         second_density +
         "\n"
         "S1\n" +
         sine_type + "\n40\n0\n10\n10\n" + modulation + "\n2.0\n";
}

TEST(TargetModel, RefusedDataFilesAreAnErrorLineAndTheReaderStaysUnseen) {
  ScratchDir dir;
  const std::string good = dir.file("good.txt");
  dir.write("good.txt", data_file());
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"modulation outside [0,1] (report line)", data_file("1.5", "s", "1.6")},
      {"one density only (report lines)", data_file("0.05")},
      {"unknown patch type (format banner)", data_file("1.5", "x")},
      {"cut short (standard error)", "SN1\n3\n100\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("bad.txt", c.text);
    const std::string bad = dir.file("bad.txt");
    TargetModel model;
    std::string error;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const bool read = read_target_model(bad, &model, &error);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(read);
    EXPECT_EQ(error, bad + ": not a target data file the measurement accepts");
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
    EXPECT_EQ(rs.g_test_pattern, nullptr);
    EXPECT_EQ(rs.g_number_of_patches, 0u);

    ASSERT_TRUE(read_target_model(good, &model, &error)) << error;
    ASSERT_EQ(model.patches.size(), 3u);
    EXPECT_EQ(model.patches[1].density, 1.5);
    EXPECT_EQ(model.patches[2].kind, 's');
    EXPECT_FLOAT_EQ(model.patches[2].frequency, 2.0);
    reset_run_state();
  }
}

}  // namespace
