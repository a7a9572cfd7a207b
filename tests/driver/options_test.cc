// Run options read through a redirected standard input, and the
// streamlined command line.
#include "driver/options.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/run_state.h"

// Makes `text` the whole of standard input.
static void feed_stdin(const std::string& text) {
  const char* base = getenv("TMPDIR");
  std::string path = std::string(base && *base ? base : "/tmp") + "/mtf-stdin-XXXXXX";
  // mkstemp writes the generated name over the six X's, so it needs the string's own writable
  // buffer.
  const int fd = mkstemp(&path[0]);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, text.data(), text.size()), (ssize_t)text.size());
  close(fd);
  // Reopening drops what an earlier case left buffered in stdin and clears its end-of-file state.
  // The name can be removed right afterwards because the open stream keeps the file readable.
  ASSERT_NE(freopen(path.c_str(), "r", stdin), nullptr);
  unlink(path.c_str());
}

// Runs get_switches on `args` (program name first) with `input`; returns
// what it wrote to standard error.
static std::string switches(const std::vector<std::string>& args, const std::string& input) {
  feed_stdin(input);
  std::vector<char*> argv;
  // The pointers refer into args, which outlives the call. The null entry added next ends argv as
  // in main and is not counted in the argument count.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  testing::internal::CaptureStderr();
  get_switches((int)args.size(), argv.data(), rs.image_filename, rs.data_filename);
  return testing::internal::GetCapturedStderr();
}

// One argument after the program name is too few for the streamlined form, so the options come
// from standard input.
static const std::vector<std::string> kInteractive = {"mtf", "x"};

TEST(Options, LettersSetTheirFields) {
  struct Case {
    std::string line;
    const char* want;  // letters whose flag ends up set, in menu order
    int compare;
    const char* spec;
  };
  // "jg": the camera drops the chosen check, but not its name.
  const Case cases[] = {
      {"\n", "", 0, ""},          {"", "", 0, ""},
      {"A b  E\n", "abe", 0, ""}, {"dFp\n", "dfp", 0, ""},
      {"jg\n", "g", 0, "PIV"},    {"gj\n", "g", 2, "PIV"},
      {"jJ\n", "", 2, "PIV"},     {"kk\n", "", 1, "Appendix F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("line \"" + c.line + "\"");
    reset_run_state();
    // Every option starts from zero, whatever an earlier start left.
    rs.g_print_average_mtf = rs.g_refine_corners = rs.g_debug = rs.g_extended = 1;
    rs.g_reversepolarity = rs.g_printer = rs.g_compare_userset = 1;
    rs.g_digital_camera = rs.g_bartarget = rs.g_streamline_args = 1;
    switches(kInteractive, c.line);
    // The letters are rebuilt in a fixed order, so the comparison does not depend on the order
    // typed. The letters j and k add nothing here; they show in the compare and spec columns.
    std::string got;
    if (rs.g_print_average_mtf) got += 'a';
    if (rs.g_refine_corners) got += 'b';
    if (rs.g_debug) got += 'd';
    if (rs.g_extended) got += 'e';
    if (rs.g_reversepolarity) got += 'f';
    if (rs.g_digital_camera) got += 'g';
    if (rs.g_printer) got += 'p';
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(rs.g_compare_userset, c.compare);
    EXPECT_STREQ(rs.g_spec, c.spec);
    EXPECT_EQ(rs.g_user_requestcurve, 0);
    EXPECT_EQ(rs.g_bartarget, 0);
    EXPECT_EQ(rs.g_streamline_args, 0);
  }
}

TEST(Options, ReadingStopsAtTheEndOfTheLine) {
  struct Case {
    std::string input;
    int next;  // first character left unread
  };
  // A zero byte ends the line as a newline does, and the explicit length 4 keeps it inside the
  // string. After 80 letters reading stops before x although no newline has come.
  const Case cases[] = {
      {"a\nb\n", 'b'},
      {std::string("a\0b\n", 4), 'b'},
      {std::string(80, 'a') + "x\n", 'x'},  // 80 characters at most
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.substr(0, 6));
    reset_run_state();
    switches(kInteractive, c.input);
    EXPECT_TRUE(rs.g_print_average_mtf);
    // getchar shares the stdin buffer with get_switches, so it returns the first character that
    // call did not consume.
    EXPECT_EQ(getchar(), c.next);
  }
}

TEST(Options, MenuAndRetiredLetter) {
  reset_run_state();
  const std::string err = switches(kInteractive, "n\n");
  EXPECT_NE(err.find("  r      Help & Program Notice \n\n"
                     "Enter run options...or...Press RETURN if none:  'n' option is no longer "
                     "needed.\n"),
            std::string::npos)
      << err;
}

TEST(Options, CurveNumberKeepsItsLowEightBitsSigned) {
  struct Case {
    const char* answer;
    int want;
  };
  // 300 - 256 leaves 44. 200 fits in eight bits but exceeds 127, so as a signed value it becomes
  // 200 - 256 = -56.
  const Case cases[] = {
      {"7\n", 7},
      {"0\n", 0},
      {"300\n", 44},
      {"200\n", -56},
      {"  -1\n", -1},
      {"+9\n", 9},
      {"99999999999999999999\n", -1},  // 10^20 - 1 leaves 255 in the low byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    reset_run_state();
    // The first line chooses option c; the number is then read from the line after it.
    const std::string err = switches(kInteractive, std::string("c\n") + c.answer);
    EXPECT_EQ(rs.g_user_requestcurve, c.want);
    EXPECT_NE(err.find("Select number for desired input/output curve fit type"), std::string::npos);
  }
}

TEST(Options, CurveNumberLeavesTheRestOfTheLineUnread) {
  reset_run_state();
  switches(kInteractive, "C\n8 rest\n");
  EXPECT_EQ(rs.g_user_requestcurve, 8);
  EXPECT_EQ(getchar(), ' ');
}

TEST(Options, StreamlinedCommandLine) {
  reset_run_state();
  // The order is image, data file, then x and y of the upper left, upper right and lower left
  // corners, then the direction. That makes nine inputs after the program name, the fewest this
  // form accepts.
  switches({"mtf", "scan.tif", "target.dat", "10.5", "20", "1000.25", "abc", "-3", "1e3", "h"},
           "\n");
  EXPECT_EQ(rs.g_streamline_args, 1);
  EXPECT_STREQ(rs.image_filename, "scan.tif");
  EXPECT_STREQ(rs.data_filename, "target.dat");
  EXPECT_FLOAT_EQ(rs.g_input_test_pattern_xul, 10.5f);
  EXPECT_FLOAT_EQ(rs.g_input_test_pattern_yul, 20.0f);
  EXPECT_FLOAT_EQ(rs.g_input_test_pattern_xur, 1000.25f);
  EXPECT_FLOAT_EQ(rs.g_input_test_pattern_yur, 0.0f) << "no number gives 0";
  EXPECT_FLOAT_EQ(rs.g_input_test_pattern_xll, -3.0f);
  EXPECT_FLOAT_EQ(rs.g_input_test_pattern_yll, 1000.0f);
  EXPECT_EQ(rs.g_scan_orient, 0);
  EXPECT_EQ(rs.g_upright, 0) << "no rotation argument leaves the orientation alone";
}

TEST(Options, StreamlinedDirectionAndRotation) {
  struct Case {
    const char* direction;
    const char* rotation;
    int orient, upright;
  };
  // The direction gives 0 for a word starting with h in either case and 1 for the others here, the
  // empty one included. The rotation is multiplied by ten, so 18 gives 180 and 2 gives 20, but 1
  // alone also means 180. Text without a number gives 0.
  const Case cases[] = {
      {"H", "0", 0, 0},
      {"horizontal", "9", 0, 90},
      {"V", "-9", 1, -90},
      {"x", "1", 1, 180},
      {"", "18", 1, 180},
      {"v", "2", 1, 20},
      {"h", "junk", 0, 0},
      {"h", "999999999999", 0, 2147483647},  // kept inside an int
      {"h", "99999999999999999999", 0, 2147483647},
      {"h", "-99999999999999999999", 0, -2147483647 - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.direction) + " " + c.rotation);
    reset_run_state();
    switches({"mtf", "i", "d", "1", "2", "3", "4", "5", "6", c.direction, c.rotation}, "\n");
    EXPECT_EQ(rs.g_scan_orient, c.orient);
    EXPECT_EQ(rs.g_upright, c.upright);
  }
}

TEST(Options, FewerThanNineInputsAreIgnored) {
  reset_run_state();
  switches({"mtf", "scan.tif", "target.dat", "1", "2"}, "\n");
  EXPECT_EQ(rs.g_streamline_args, 0);
  EXPECT_STREQ(rs.image_filename, "");
  EXPECT_FLOAT_EQ(rs.g_input_test_pattern_xul, 0.0f);
}
