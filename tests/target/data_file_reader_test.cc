// The target data file reader: the patch records it builds, the bookkeeping
// of white, black and lowest-frequency patches, printer scaling, corner
// selection, the density order correction, bar targets, and every fatal
// message with its status.
#include "target/target_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "base/run_state.h"
#include "support/child_run.h"
#include "support/report_capture.h"
#include "support/run_state_fixture.h"
#include "tone/tone_types.h"

namespace {

// One patch block of a data file, as the file states it.
std::string block(const std::string& name, const std::string& type, double x, double y, double w,
                  double h, const std::string& values) {
  // The last item has no newline of its own, so `values` must end its lines itself. %g keeps six
  // significant digits, just enough for the 50.0005 used in the stated-size test.
  char text[256];
  snprintf(text, sizeof text, "%s\n%s\n%g\n%g\n%g\n%g\n%s", name.c_str(), type.c_str(), x, y, w, h,
           values.c_str());
  return text;
}

// A density block carries one value after its geometry. The patch is 10 x 10 mm, so one placed at
// x = 50 ends exactly at a width of 60.
std::string density(const std::string& name, double x, double y, double d) {
  return block(name, "d", x, y, 10, 10, std::to_string(d) + "\n");
}

// The order of the last two lines matters: modulation first, then frequency.
std::string sine(const std::string& name, double x, double y, double m, double f) {
  return block(name, "s", x, y, 30, 10, std::to_string(m) + "\n" + std::to_string(f) + "\n");
}

// Four density patches in the corners of a 60 x 40 mm target and two sine
// patches between them.
std::string small_sine_target(const std::string& corner_type = "d") {
  // The patches get indices in file order: d1 0, s1 1, d2 2, s2 3, d3 4, d4 5. The tests name
  // patches by these numbers, so a patch added in the middle would shift their expectations. The
  // corner type can be switched to "c" without changing anything else.
  return "SN-77\n6\n60\n40\n" + block("d1", corner_type, 0, 0, 10, 10, "0.10\n") +
         sine("s1", 15, 5, 0.6, 2.0) + block("d2", corner_type, 50, 0, 10, 10, "1.50\n") +
         sine("s2", 15, 20, 0.5, 1.0) + block("d3", corner_type, 0, 30, 10, 10, "0.05\n") +
         block("d4", corner_type, 50, 30, 10, 10, "0.80\n");
}

// Writes a data file into the scratch folder and runs the reader on it in this process, so only
// files that the reader accepts belong here. Files that end the program go through a child process
// in TargetDataFatal.
class TargetDataTest : public RunStateFixture {
 protected:
  // Reads `contents` as a data file in this process; the reader must succeed.
  void read(const std::string& contents) {
    dir_.write("target.txt", contents);
    // A failed ASSERT leaves only this helper; the test that called it carries on with the failure
    // recorded.
    ASSERT_EQ(get_target_data(dir_.file("target.txt").c_str(), &white_, &black_, &lowfreq_), 1);
  }

  // No target here has 100 patches, so a 99 left after reading shows that the reader did not set
  // the index.
  unsigned white_ = 99, black_ = 99, lowfreq_ = 99;
};

TEST_F(TargetDataTest, ReadsEveryFieldOfASineTarget) {
  read(small_sine_target());
  EXPECT_STREQ(rs.g_serial_number, "SN-77");
  EXPECT_EQ(rs.g_number_of_patches, 6u);
  EXPECT_EQ(rs.g_bartarget, 0);
  EXPECT_DOUBLE_EQ(rs.g_target_width_in_mm, 60);
  // Unlike the width, the height is kept in inches: 40 mm is about 1.575.
  EXPECT_DOUBLE_EQ(rs.g_target_height, 40 / 25.4);

  const TargetPatch& d1 = rs.g_test_pattern[0];
  EXPECT_STREQ(d1.name, "d1");
  EXPECT_STREQ(d1.label, "d1");
  EXPECT_EQ(d1.kind, 1);
  EXPECT_EQ(d1.corner, 0);
  // The value passes through a float on its way to the double field. 0.10f widened differs from
  // the double 0.10 by far more than EXPECT_DOUBLE_EQ allows, hence the cast.
  EXPECT_DOUBLE_EQ(d1.density, (double)0.10f);
  EXPECT_DOUBLE_EQ(d1.reflectance, 1.0 / pow(10.0, (double)0.10f));
  EXPECT_EQ(d1.modulation, 0);

  const TargetPatch& s1 = rs.g_test_pattern[1];
  EXPECT_EQ(s1.kind, 0);
  EXPECT_DOUBLE_EQ(s1.x, 15);
  EXPECT_DOUBLE_EQ(s1.y, 5);
  EXPECT_DOUBLE_EQ(s1.width, 30);
  EXPECT_DOUBLE_EQ(s1.height, 10);
  EXPECT_DOUBLE_EQ(s1.modulation, (double)0.6f);
  EXPECT_DOUBLE_EQ(s1.frequency, 2);
  EXPECT_EQ(s1.density, 0);
  EXPECT_EQ(s1.reflectance, 0);

  EXPECT_EQ(white_, 4u);    // d3, density 0.05
  EXPECT_EQ(black_, 2u);    // d2, density 1.50
  EXPECT_EQ(lowfreq_, 3u);  // s2, 1 cycle/mm
  // Without marked corners every density patch is a candidate.
  const int want[4] = {0, 2, 5, 4};
  // The corners run around the target: (0, 0), (50, 0), (50, 30), (0, 30). File order would give
  // 0, 2, 4, 5, so the last two entries show that position decides.
  for (int k = 0; k < 4; k++) EXPECT_EQ(rs.g_test_pattern_corner[k], want[k]) << k;
  EXPECT_EQ(rs.density_order_correction, 0);
}

TEST_F(TargetDataTest, SkipsCommentAndEmptyLinesAndIgnoresRemarks) {
  // Read in order, the lines that count are serial, patch count, width and height, then name,
  // type, x, y, width, height, modulation and frequency of the sine patch. Words after a value are
  // dropped, a type letter may be upper case, a line holding only a carriage return is empty, and
  // the long name is cut to 8 characters.
  read(
      "# comment\n\n\r\nSN-9 remark\n# count\n3 patches\n60.5 wide\n\r\n40\n"
      "averyverylongname\n# type next\nS sine\n12.5 left edge\n1\n30\n10\n"
      "0.5\n2.0 cy/mm\n# trailing\n" +
      density("w", 0, 0, 0.1) + density("k", 50, 30, 1.5));
  EXPECT_STREQ(rs.g_serial_number, "SN-9");
  EXPECT_DOUBLE_EQ(rs.g_target_width_in_mm, 60.5);
  const TargetPatch& p = rs.g_test_pattern[0];
  EXPECT_STREQ(p.name, "averyver");
  EXPECT_STREQ(p.label, "averyver");
  EXPECT_DOUBLE_EQ(p.x, 12.5);
  EXPECT_DOUBLE_EQ(p.frequency, 2.0);
}

TEST_F(TargetDataTest, PrinterAssessmentScalesLengthsAndFrequencies) {
  // Has to be set before reading, because the scaling happens while the file is read. At 1000 ppi
  // lengths halve and frequencies double, which keeps the cycles across a patch: 30 mm at 2 per mm
  // and 15 mm at 4 per mm are both 60.
  rs.g_printer = 1;
  rs.g_printer_ppi = 1000;
  read(small_sine_target());
  EXPECT_DOUBLE_EQ(rs.g_target_width_in_mm, 30);
  EXPECT_DOUBLE_EQ(rs.g_target_height, 20 / 25.4);
  const TargetPatch& s1 = rs.g_test_pattern[1];
  EXPECT_DOUBLE_EQ(s1.x, 7.5);
  EXPECT_DOUBLE_EQ(s1.width, 15);
  EXPECT_DOUBLE_EQ(s1.frequency, 4);
  EXPECT_EQ(lowfreq_, 3u);
}

TEST_F(TargetDataTest, FourMarkedCornersAreTheOnlyCandidates) {
  // A density patch outside the four 'c' patches must not be chosen.
  std::string text = small_sine_target("c");
  // The first "\n6\n" is the patch count right after the serial number. It must grow with the
  // patch appended below, or that patch would not be counted.
  text.replace(text.find("\n6\n"), 3, "\n7\n");
  // At (-20, -20) this patch lies further out than d1 and would take over the first corner if
  // unmarked density patches were still considered.
  read(text + density("far", -20, -20, 0.3));
  EXPECT_EQ(rs.g_corners_read, 4);
  const int want[4] = {0, 2, 5, 4};
  for (int k = 0; k < 4; k++) EXPECT_EQ(rs.g_test_pattern_corner[k], want[k]) << k;
  EXPECT_EQ(rs.g_test_pattern[0].corner, 1);
  // A 'c' patch stays a density patch in kind; only its corner flag sets it apart.
  EXPECT_EQ(rs.g_test_pattern[0].kind, 1);
}

TEST_F(TargetDataTest, PatchesBeyondTheStatedSizeAddThreeProblemLines) {
  // The white patch sits 0.0005 mm or 0.002 mm past the 60 mm width; the sine
  // patch at a negative x is left out of the left edge.
  for (double beyond : {0.0005, 0.002}) {
    SCOPED_TRACE(beyond);
    // Each round needs an empty problem list, or the second would add to what the first left.
    reset_run_state();
    // The right edge is 50 + 10 plus the excess: 60.0005 passes and 60.002 is reported. The height
    // comes from k, 30 + 10 = 40. Counting the sine patch's left edge at -5 would make the width
    // 65.002.
    read("SN\n3\n60\n40\n" + block("w", "d", 50 + beyond, 0, 10, 10, "0.1\n") +
         density("k", 0, 30, 1.5) + sine("s", -5, 10, 0.5, 1));
    // Frees the patch table before the next round resets the state; the problem lines outlive it
    // and are checked below.
    free_run_state();
    if (beyond < 0.001) {
      EXPECT_EQ(rs.g_problem_count, 0);
      continue;
    }
    // Stops here on a wrong count, since the lines below index the list.
    ASSERT_EQ(rs.g_problem_count, 3);
    EXPECT_STREQ(rs.g_problems[0], "Target data file:\n");
    EXPECT_STREQ(rs.g_problems[1],
                 "  Measurements from patches (60.002 = width, 40 = height) exceeds\n");
    EXPECT_STREQ(rs.g_problems[2], "  stated target width x target height = 60 x 40\n\n");
    EXPECT_EQ(rs.g_problem_type[1], 0);
  }
}

TEST_F(TargetDataTest, EqualDensitiesKeepTheEarlierPatch) {
  // a and b share the lowest density, 0.2, and index 0 must win, so a later patch replaces the
  // choice only when it is strictly lower.
  read("SN\n3\n60\n40\n" + density("a", 0, 0, 0.2) + density("b", 10, 0, 0.2) +
       density("c", 20, 0, 0.9));
  EXPECT_EQ(white_, 0u);
  EXPECT_EQ(black_, 2u);
  EXPECT_EQ(lowfreq_, 99u);  // no sine patch: left unchanged
}

// 14 density patches: seven along the top from left to right, seven along a
// second row from right to left; the lowest density second, the highest
// thirteenth, as on targets whose two runs are stored reversed.
std::string reversed_run_target(bool mirrored) {
  // Lowest value 0.05 at index 1, highest 1.9 at index 12; in an ordered target they would not sit
  // next to the ends of the runs like this.
  const double d[14] = {0.2, 0.05, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.1, 1.2, 1.9, 1.5};
  std::string text = "SN\n15\n100\n40\n";
  for (int k = 0; k < 14; k++) {
    // Patches 6 and 7 both get x = 60 and the second run comes back to x = 0 at patch 13, so the
    // path turns once, between the runs.
    double x = k < 7 ? 10.0 * k : 10.0 * (13 - k);
    double y = k < 7 ? 0 : 20;
    // Swapping the coordinates makes the runs go along y while the densities stay the same, so any
    // difference in outcome comes from the geometry alone.
    if (mirrored) std::swap(x, y);
    text += density("p" + std::to_string(k), x, y, d[k]);
  }
  return text + sine("s", 75, 5, 0.5, 1);
}

TEST_F(TargetDataTest, ReversedDensityRunsAreReordered) {
  // Must be in place before reading, as the note is written during it.
  ReportCapture report;
  read(reversed_run_target(false));
  EXPECT_EQ(rs.density_order_correction, 1);
  // Each run of seven is turned round in itself: entries 0 to 6 are the old 6 to 0, and entries 7
  // to 13 the old 13 to 7.
  const double want[14] = {0.7, 0.6, 0.5, 0.4, 0.3, 0.05, 0.2, 1.5, 1.9, 1.2, 1.1, 1.0, 0.9, 0.8};
  for (int k = 0; k < 14; k++) {
    EXPECT_DOUBLE_EQ(rs.g_test_pattern[k].density, (double)(float)want[k]) << k;
    EXPECT_DOUBLE_EQ(rs.g_test_pattern[k].reflectance, 1.0 / pow(10.0, (double)(float)want[k]));
    // Only density and reflectance move. Names stay with their positions, so p0 now holds 0.7.
    EXPECT_STREQ(rs.g_test_pattern[k].name, ("p" + std::to_string(k)).c_str());
  }
  // The indices follow the moved values: white from 1 to 6 - 1 = 5, black from 12 to 7 + (13 - 12)
  // = 8.
  EXPECT_EQ(white_, 5u);
  EXPECT_EQ(black_, 8u);
  EXPECT_EQ(report.text(),
            "\nNOTE - Density patches are not in expected order: Automatically reordered.\n");
}

TEST_F(TargetDataTest, DensitiesStayWhenTheTurnTestFails) {
  // Same densities as in the test before, so white and black keep their file positions 1 and 12.
  read(reversed_run_target(true));
  EXPECT_EQ(rs.density_order_correction, 0);
  EXPECT_DOUBLE_EQ(rs.g_test_pattern[1].density, (double)0.05f);
  EXPECT_EQ(white_, 1u);
  EXPECT_EQ(black_, 12u);
}

std::string bar(const std::string& name, double x, double f) {
  return block(name, "B", x, 5, 8, 20, "0.9\n" + std::to_string(f) + "\n");
}

TEST_F(TargetDataTest, BarTargetGetsFourFakeCornerPatches) {
  // The comment and the empty line after the last patch must not count as the start of a nonlinear
  // table, so g_nonlinear stays 0.
  read("SN-B\n2\n50\n30\n" + bar("b1", 5, 4) + bar("b2", 20, 2) + "# no table\n\n");
  EXPECT_EQ(rs.g_bartarget, 1);
  EXPECT_EQ(rs.g_nonlinear, 0);
  // Two bar patches from the file plus four added ones, which follow at indices 2 to 5. They give
  // a target without density patches its corners.
  EXPECT_EQ(rs.g_number_of_patches, 6u);
  EXPECT_EQ(rs.g_corners_read, 4);
  EXPECT_EQ(lowfreq_, 1u);
  struct Fake {
    const char* name;
    double x, y;
  };
  // Points without size at the corners of the stated 50 x 30 mm, in the same order around the
  // target as real corner patches.
  const Fake fakes[4] = {{"FAKE0", 0, 0}, {"FAKE1", 50, 0}, {"FAKE2", 50, 30}, {"FAKE3", 0, 30}};
  for (int k = 0; k < 4; k++) {
    SCOPED_TRACE(k);
    const TargetPatch& p = rs.g_test_pattern[2 + k];
    EXPECT_STREQ(p.name, fakes[k].name);
    EXPECT_DOUBLE_EQ(p.x, fakes[k].x);
    EXPECT_DOUBLE_EQ(p.y, fakes[k].y);
    EXPECT_EQ(p.kind, 1);
    EXPECT_EQ(p.corner, 1);
    EXPECT_EQ(p.width + p.height + p.density + p.reflectance + p.modulation + p.frequency, 0);
    EXPECT_EQ(rs.g_test_pattern_corner[k], 2 + k);
  }
}

TEST_F(TargetDataTest, BarTargetReadsItsNonlinearTable) {
  // Each table line holds reflectance, then gray, parted by a blank or a tab. The lines are out of
  // order here on purpose: the pair 0.1 and 5 comes second in the file and must end up first.
  read("SN-B\n1\n50\n30\n" + bar("b1", 5, 4) + "# table\n0.5 100\n0.1\t5\n# note\n1.0 255\n");
  EXPECT_EQ(rs.g_nonlinear, 1);
  ASSERT_EQ(rs.number_grey_pairs, 3);
  EXPECT_EQ(rs.grey_reflectance_pairs[0].gray, 5);
  EXPECT_EQ(rs.grey_reflectance_pairs[2].reflectance, 1.0);
}

// A fatal case: the file, and what the program shows before it ends.
struct FatalCase {
  const char* what;
  std::string file;
  std::string out;     // standard output
  std::string err;     // standard error
  std::string report = "";  // the report file
};

const std::string kFormat =
    "\n***  FATAL PROBLEM IN TARGET DATA FILE  ***\n"
    "Not being read as pure text file (open file & re-save as text file), or\n"
    "Data is missing or out-of-sequence, or\n"
    "More than 80 columns in 1 line, or\n"
    "Comment lines have extra carriage returns or don't begin with # \n\n";
const std::string kMixed =
    "\n***  FATAL PROBLEM IN TARGET DATA FILE  ***\n"
    "Bar patches are combined with density or sine patches\n\n";
const std::string kCorners =
    "\n***  FATAL PROBLEM IN TARGET DATA FILE  ***\n"
    "If marking corner 'c' patches, there must be exactly 4\n\n";
// Expected on standard error, unlike the other messages, which go to standard output.
const std::string kShort = "Short target data file!!\n";
// This message and the next are expected in the report file as well as on standard output.
const std::string kModulation =
    "ERROR: target modulation in datafile is outside allowed range [0,1]\n";
const std::string kSameDensity =
    "\n\nSTOP - all density patches in TgtDataFile have same density value\n"
    "\tTgtDataFile = target.txt\n\n";

// Each case breaks one rule in an otherwise readable file. The long line is 2 digits, 78 blanks
// and an x, 81 characters, one over the limit. The fifth corner patch is followed by junk although
// six patches are stated, so the corner message must come before the reader gets to the sixth. The
// largest 32-bit count must end as a short file.
std::vector<FatalCase> fatal_cases() {
  // States two patches; cases with another number write their own head.
  const std::string head = "SN\n2\n60\n40\n";
  const std::string good = density("w", 0, 0, 0.1) + density("k", 50, 30, 1.5);
  // The length is given because the bytes contain zeros, at the first of which a plain C string
  // would end.
  std::string binary("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10", 20);
  return {
      {"empty file", "", "", kShort},
      {"comments only", "# a\n\n# b\n", "", kShort},
      {"blank serial line", " \n2\n60\n40\n" + good, kFormat, ""},
      {"count not a number", "SN\nmany\n60\n40\n" + good, kFormat, ""},
      {"negative count", "SN\n-2\n60\n40\n" + good, kFormat, ""},
      {"width not a number", "SN\n2\nwide\n40\n" + good, kFormat, ""},
      {"height not finite", "SN\n2\n60\nnan\n" + good, kFormat, ""},
      {"huge value", "SN\n2\n60\n1e50\n" + good, kFormat, ""},
      {"type line starts with a blank", head + "w\n d\n0\n0\n10\n10\n0.1\n" + good, kFormat, ""},
      {"unknown type", head + "w\nx\n0\n0\n10\n10\n0.1\n" + good, kFormat, ""},
      {"value missing", head + "w\nd\n0\n0\n10\nten\n0.1\n" + good, kFormat, ""},
      {"blank before comment sign", head + "w\nd\n # 0\n0\n10\n10\n0.1\n" + good, kFormat, ""},
      {"line of 81 characters",
       head + "w\nd\n0\n0\n10" + std::string(78, ' ') + "x\n10\n0.1\n" + good, kFormat, ""},
      {"binary file", binary, kFormat, ""},
      {"truncated block", head + "w\nd\n0\n0\n", "", kShort},
      {"more patches stated than present", "SN\n3\n60\n40\n" + good, "", kShort},
      {"absurd patch count", "SN\n4294967295\n60\n40\n" + good, "", kShort},
      {"bar after sine", head + sine("s", 15, 5, 0.5, 1) + bar("b", 0, 1), kMixed, ""},
      {"sine after bar", head + bar("b", 0, 1) + sine("s", 15, 5, 0.5, 1), kMixed, ""},
      {"density after bar", head + bar("b", 0, 1) + density("w", 0, 0, 0.1), kMixed, ""},
      {"fifth corner patch",
       "SN\n6\n60\n40\n" + block("c1", "c", 0, 0, 1, 1, "0.1\n") +
           block("c2", "c", 1, 0, 1, 1, "0.2\n") + block("c3", "C", 2, 0, 1, 1, "0.3\n") +
           block("c4", "c", 3, 0, 1, 1, "0.4\n") + block("c5", "c", 4, 0, 1, 1, "0.5\n") + "junk",
       kCorners, ""},
      {"two corner patches",
       head + block("c1", "c", 0, 0, 1, 1, "0.1\n") + block("c2", "c", 1, 0, 1, 1, "0.2\n"),
       kCorners, ""},
      {"modulation above 1", "SN\n3\n60\n40\n" + good + sine("s", 15, 5, 1.0001, 1), kModulation,
       "", kModulation},
      {"negative modulation", "SN\n3\n60\n40\n" + good + sine("s", 15, 5, -0.1, 1), kModulation,
       "", kModulation},
      {"equal densities",
       "SN\n3\n60\n40\n" + density("a", 0, 0, 0.5) + density("b", 50, 30, 0.5) +
           sine("s", 15, 5, 0.5, 1),
       kSameDensity, "", kSameDensity},
      {"no density patch", "SN\n1\n60\n40\n" + sine("s", 15, 5, 0.5, 1), kSameDensity, "",
       kSameDensity},
      {"nonlinear table without two numbers", head + bar("b", 0, 1) + bar("c", 9, 2) + "0.5 x\n",
       kFormat, ""},
  };
}

TEST(TargetDataFatal, EachBadFileGetsItsMessageAndStatus) {
  for (const FatalCase& c : fatal_cases()) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.write("target.txt", c.file);
    // A fatal message ends the process, so each file is read in a child whose output and status
    // are collected.
    RunResult r = run_in_child(dir, [] {
      // Comes before the report file is opened, because a reset drops the file held in the run
      // state.
      reset_run_state();
      rs.g_mtfout = fopen("MTFOUT.txt", "w");
      unsigned white, black, lowfreq;
      // The bare name is found because the child works in the case's folder, and it is the name
      // that kSameDensity repeats.
      get_target_data("target.txt", &white, &black, &lowfreq);
    });
    // A reader that returned normally would give status 0, as in the test below.
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.report, c.report);
  }
}

TEST(TargetDataOpen, UnopenableFileReturnsZeroAfterSayingWhy) {
  ScratchDir dir;
  // The two names fail at different points: a missing file cannot be opened at all, while on Linux
  // a folder can be opened for reading and fails only when it is read.
  for (const char* name : {"missing.txt", "."}) {
    SCOPED_TRACE(name);
    RunResult r = run_in_child(dir, [name] {
      unsigned white, black, lowfreq;
      // Printing the result shows that the reader returned 0 and the process went on, which the
      // exit status alone could not tell.
      printf("%d", get_target_data(name, &white, &black, &lowfreq));
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "0");
    const std::string why = name[0] == '.' ? "Is a directory" : "No such file or directory";
    EXPECT_EQ(r.err, std::string("\nCould not open ") + name + "\n" + why + "\n\n");
  }
}

}  // namespace
