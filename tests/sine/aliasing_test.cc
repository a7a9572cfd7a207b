// The aliasing test of one segment on synthetic spectra, the counting
// limits, the marks, and the verbose lines, summary and report.
#include "sine/aliasing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/run_state.h"

namespace {

constexpr AliasResult kNone = AliasResult::none;
constexpr AliasResult kUp = AliasResult::upscaling;
constexpr AliasResult kDecim = AliasResult::decimation;

struct Tone {
  // Bin b of an n-sample segment has a period of n / b samples, so bin 10 with n = 40 repeats
  // every 4 samples.
  int bin;           // cycles over the segment of n samples
  double amplitude;  // relative to the strongest tone
};

// samples[0..w]: a sum of cosines whose frequencies are whole bins of an
// n-sample segment, scaled so that integer rounding stays far below the
// smallest tone.
std::vector<int> tones(int w, int n, const std::vector<Tone>& parts) {
  // Both ends count, so there are w + 1 samples. That can be more than n, and the cosines then
  // simply run on past the segment.
  std::vector<int> x(w + 1);
  for (int j = 0; j <= w; j++) {
    // The offset keeps every sample positive: the largest sum of amplitudes used below is 1.75,
    // which swings 35000 around 50000.
    double v = 50000;
    for (const Tone& t : parts) v += 20000 * t.amplitude * std::cos(2 * M_PI * t.bin * j / n);
    x[j] = (int)std::lround(v);
  }
  return x;
}

// An in-memory stream standing in for rs.mtftmp or the report file.
class MemoryStream {
 public:
  // buf_ and size_ must stay declared before file_. Members are initialized in declaration order,
  // so their default values would otherwise overwrite what open_memstream stored.
  MemoryStream() : file_(open_memstream(&buf_, &size_)) {}
  ~MemoryStream() {
    // Closing comes first because fclose still flushes into the buffer. The buffer belongs to the
    // caller and is freed afterwards.
    if (file_) fclose(file_);
    free(buf_);
  }
  FILE* file() const { return file_; }
  std::string text() {
    // open_memstream brings buf_ and size_ up to date only on a flush or close, so text() flushes
    // before it reads them.
    if (file_) fflush(file_);
    return std::string(buf_ ? buf_ : "", size_);
  }

 private:
  char* buf_ = nullptr;
  size_t size_ = 0;
  FILE* file_;
};

class AliasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_run_state();
    rs.g_ppi_horz = 500;
    rs.g_skew_avg = 0.000001;
  }
  void TearDown() override { reset_run_state(); }
};

TEST_F(AliasTest, ClassifiesSegments) {
  struct Case {
    const char* what;
    int w;
    double period;
    // The segment holds the whole periods that fit in w: 41 / 4 gives 10 periods and n = 40, while
    // 40 / 1.95 gives 20 periods and n = 39.
    int n;  // segment length the test is expected to use
    std::vector<Tone> spectrum;
    AliasResult want;
  };
  // With period 4 the expected bin is 40 / 4 = 10, and one bin either side is accepted, so 9 and
  // 11 go on to the second-peak test while 8 and 12 are upscaling. A period below two samples lies
  // above Nyquist and folds back: there bins 17 to 19 pass around 18, and the second peak may
  // reach 0.45 instead of 0.27.
  const std::vector<Case> cases = {
      {"one whole period only", 39, 20, 40, {{2, 1}}, kNone},
      {"clean sine at the expected bin", 41, 4, 40, {{10, 1}, {15, 0.1}}, kNone},
      {"strongest at bin 8", 41, 4, 40, {{8, 1}, {10, 0.5}}, kUp},
      {"strongest at bin 12", 41, 4, 40, {{12, 1}, {10, 0.5}}, kUp},
      {"bin 9 with a second peak at 0.3", 41, 4, 40, {{9, 1}, {15, 0.3}}, kDecim},
      {"bin 11 with a second peak at 0.3", 41, 4, 40, {{11, 1}, {5, 0.3}}, kDecim},
      {"second peak just below 0.27", 41, 4, 40, {{10, 1}, {15, 0.26}}, kNone},
      {"flat segment has no peak", 41, 4, 40, {}, kUp},
      {"folded: bin 17", 40, 1.95, 39, {{17, 1}}, kNone},
      {"folded: bin 19", 40, 1.95, 39, {{19, 1}}, kNone},
      {"folded: bin 18, second at 0.3", 40, 1.95, 39, {{18, 1}, {9, 0.3}}, kNone},
      {"folded: bin 18, second at 0.5", 40, 1.95, 39, {{18, 1}, {9, 0.5}}, kDecim},
      {"folded: bin 16 is too far from bin 18", 40, 1.95, 39, {{16, 1}}, kUp},
      {"zero period", 41, 0, 40, {{10, 1}}, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int> x = tones(c.w, c.n, c.spectrum);
    EXPECT_EQ(alias_test(x.data(), c.w, c.period), c.want);
  }
}

TEST(AliasCountRule, CapsEachKind) {
  struct Case {
    unsigned short count;
    AliasResult found;
    int want;
  };
  // One number holds both counts: upscaling adds 1 in the last two digits and decimation adds 100.
  // Upscaling stops at 99, since one more would carry into the decimation count, as 199 + 1 = 200
  // would. Decimation stops once the hundreds reach 654.
  for (const Case& c :
       {Case{0, kUp, 1}, Case{0, kDecim, 100}, Case{98, kUp, 1}, Case{99, kUp, 0},
        Case{99, kDecim, 100}, Case{199, kUp, 0}, Case{65300, kDecim, 100}, Case{65400, kDecim, 0},
        Case{65400, kUp, 1}, Case{65499, kUp, 0}, Case{65499, kDecim, 0}, Case{5, kNone, 0}}) {
    SCOPED_TRACE(testing::Message() << c.count << " + " << static_cast<int>(c.found));
    EXPECT_EQ(alias_count_rule(c.count, c.found), c.want);
  }
}

TEST(AliasCountRule, CountStaysWithinSixteenBits) {
  unsigned short count = 0;
  for (int i = 0; i < 1000; i++) {
    count += alias_count_rule(count, AliasResult::upscaling);
    count += alias_count_rule(count, AliasResult::decimation);
  }
  // Upscaling stops after 99 rounds and decimation after 654, giving 654 x 100 + 99. Another 100
  // would make 65599, beyond the 65535 that 16 bits hold.
  EXPECT_EQ(count, 65499);
}

TEST(AliasMarkPatch, MarksAndRaisesFlags) {
  struct Case {
    unsigned short count;
    char mark;
    int upscaling, decimation;
  };
  for (const Case& c : {Case{0, ' ', 0, 0}, Case{1, '*', 1, 0}, Case{100, '*', 0, 1},
                        Case{65499, '*', 1, 1}, Case{200, '*', 0, 1}}) {
    SCOPED_TRACE(c.count);
    TargetPatch patch{};
    // The starting mark is neither of the two expected ones, so a blank result proves that the
    // function wrote it.
    patch.alias_mark = 'x';
    rs.g_test_pattern = &patch;
    rs.g_number_of_patches = 1;
    int up = 0, dec = 0;
    alias_mark_patch(0, c.count, &up, &dec);
    EXPECT_EQ(patch.alias_mark, c.mark);
    EXPECT_EQ(up, c.upscaling);
    EXPECT_EQ(dec, c.decimation);
  }
  reset_run_state();
}

// The flags gather over all patches of a run, so a patch with count 0 may leave them alone but
// must not clear them.
TEST(AliasMarkPatch, CleanPatchKeepsFlagsOfEarlierPatches) {
  TargetPatch patch{};
  rs.g_test_pattern = &patch;
  rs.g_number_of_patches = 1;
  int up = 1, dec = 1;
  alias_mark_patch(0, 0, &up, &dec);
  EXPECT_EQ(up, 1);
  EXPECT_EQ(dec, 1);
  reset_run_state();
}

TEST(AliasAddProblems, OneLinePerKindSeenThenTheHint) {
  struct Case {
    int upscaling, decimation;
    const char* line;  // null: no problem lines
  };
  for (const Case& c : {Case{1, 1, "*Aliasing from both upscaling and decimation detected\n"},
                        Case{1, 0, "*Aliasing from upscaling detected\n"},
                        Case{0, 1, "*Aliasing from decimation detected\n"}, Case{0, 0, nullptr}}) {
    SCOPED_TRACE(testing::Message() << c.upscaling << c.decimation);
    // Problem lines accumulate in rs, so each case needs an empty list for its indexes 0 and 1 to
    // hold.
    reset_run_state();
    alias_add_problems(c.upscaling, c.decimation);
    if (!c.line) {
      EXPECT_EQ(rs.g_problem_count, 0);
      continue;
    }
    // This is an assertion because the lines below index both entries.
    ASSERT_EQ(rs.g_problem_count, 2);
    EXPECT_STREQ(rs.g_problems[0], c.line);
    EXPECT_STREQ(rs.g_problems[1], " (See verbose output for details)\n\n");
    EXPECT_EQ(rs.g_problem_type[0], 0);
    EXPECT_EQ(rs.g_problem_type[1], 0);
  }
  reset_run_state();
}

class AliasVerboseTest : public AliasTest {
 protected:
  void SetUp() override {
    // The base set-up resets the run state, so it has to run before the verbose settings are made.
    AliasTest::SetUp();
    rs.g_extended = 1;
    rs.mtftmp = tmp_.file();
  }
  void TearDown() override {
    // tmp_ owns the stream and closes it in its destructor, so rs lets go of it first.
    rs.mtftmp = nullptr;
    AliasTest::TearDown();
  }
  MemoryStream tmp_;
};

// c = 500 / (40 x 25.4) = 0.4921 cycles/mm per bin for N = 40, and
// 500 / (38 x 25.4) = 0.5180 for N = 39.
TEST_F(AliasVerboseTest, WritesOneLinePerSegment) {
  struct Case {
    const char* what;
    int w;
    double period;
    int n;
    std::vector<Tone> spectrum;
    const char* line;
  };
  const std::vector<Case> cases = {
      {"clean",
       41,
       4,
       40,
       {{10, 1}, {15, 0.2}, {5, 0.1}},
       "max @  4.92   sec @  7.38   ratio 0.200\n"
       "              ter @  2.46   ratio 0.100\n"},
      {"upscaling",
       41,
       4,
       40,
       {{8, 1}, {14, 0.5}, {3, 0.25}},
       "max @  3.94   sec @  6.89   ratio 0.500    UPSCALING\n"
       "              ter @  1.48   ratio 0.250      fund. @  4.92\n"},
      {"decimation",
       41,
       4,
       40,
       {{10, 1}, {15, 0.4}, {5, 0.1}},
       "max @  4.92   sec @  7.38   ratio 0.400    DECIMATION\n"
       "              ter @  2.46   ratio 0.100\n"},
      {"folded upscaling",
       40,
       1.95,
       39,
       {{12, 1}, {6, 0.3}, {3, 0.2}},
       "max @  6.22   sec @  3.11   ratio 0.300    UPSCALING\n"
       "              ter @  1.55   ratio 0.200      folded_fund. @  9.32\n"},
      {"no peak",
       41,
       4,
       40,
       {},
       "max @  0.00   sec @  0.00   ratio 0.000    UPSCALING\n"
       "              ter @  0.00   ratio 0.000      fund. @  4.92\n"},
  };
  std::string want;
  for (const Case& c : cases) {
    std::vector<int> x = tones(c.w, c.n, c.spectrum);
    alias_test(x.data(), c.w, c.period);
    // The stream is never emptied between cases, so the expected text grows with it. Stopping at
    // the first mismatch keeps one wrong line from failing every later case.
    want += c.line;
    ASSERT_EQ(tmp_.text(), want) << c.what;
  }
  // The flat segment counts as a case too, with ratio 0. Only the decimation case is over its
  // limit: the upscaling case has ratio 0.5 but is not counted, and the folded 0.3 stays below
  // 0.45.
  EXPECT_EQ(rs.totcases, 5);
  EXPECT_NEAR(rs.ratio_sum, 0.2 + 0.5 + 0.4 + 0.3, 1e-3);
  EXPECT_EQ(rs.decim_over, 1);
  EXPECT_NEAR(rs.ratio_over_sum, 0.4, 1e-3);
}

// Only one whole period of 20 fits in 39, which is too few to test, so the segment must not enter
// the totals either.
TEST_F(AliasVerboseTest, SegmentWithoutWholePeriodsLeavesNoLine) {
  std::vector<int> x = tones(39, 40, {{2, 1}});
  alias_test(x.data(), 39, 20);
  EXPECT_EQ(tmp_.text(), "");
  EXPECT_EQ(rs.totcases, 0);
}

TEST_F(AliasTest, QuietModeWritesAndCountsNothing) {
  MemoryStream tmp;
  // A stream is supplied although g_extended is not set, so any stray write would show up. The
  // classification itself must not depend on verbose mode.
  rs.mtftmp = tmp.file();
  std::vector<int> x = tones(41, 40, {{10, 1}, {15, 0.4}});
  EXPECT_EQ(alias_test(x.data(), 41, 4), AliasResult::decimation);
  EXPECT_EQ(tmp.text(), "");
  EXPECT_EQ(rs.totcases, 0);
  EXPECT_EQ(rs.decim_over, 0);
  // tmp is destroyed at the end of this body, before TearDown runs, so the pointer is cleared
  // here.
  rs.mtftmp = nullptr;
}

TEST_F(AliasVerboseTest, SummaryListsSinePatchesWithCases) {
  TargetPatch table[4] = {};
  table[0].kind = 1;  // density patch: never listed
  table[0].alias_cases = 3;
  table[1].kind = 0;
  table[1].frequency = 2.0;
  table[1].alias_cases = 4;
  table[1].alias_ratio_sum = 0.4;
  table[2].kind = 0;  // no cases: not listed
  table[2].frequency = 3.0;
  table[3].kind = 0;
  table[3].frequency = 10.5;
  table[3].alias_cases = 8;
  table[3].alias_ratio_sum = 2.4;
  table[3].alias_decim_over = 2;
  table[3].alias_ratio_over_sum = 0.9;
  rs.g_test_pattern = table;
  rs.g_number_of_patches = 4;

  // Averages are sums over cases: 2.4 / 8 = 0.300, and 2 of 8 cases over the limit give 0.250. The
  // last column divides by the cases over the limit, 0.9 / 2 = 0.450, and stays blank when there
  // are none, as at 2.000.
  alias_write_summary();
  EXPECT_EQ(rs.mtftmp, tmp_.file());  // stays open for the report
  EXPECT_EQ(tmp_.text(),
            "\n\nAliasing Summary\n"
            "\nCy/mm      Cases     Avg      fraction of cases              Avg of cases\n"
            "                     Ratio      > TestValue                   > TestValue\n"
            " 2.000         4     0.100              0.000\n"
            "10.500         8     0.300              0.250                    0.450\n"
            "\nAll data for secondary ratios (not tertiary)\n");
  // The table is local to this test, so rs must not keep pointing at it.
  rs.g_test_pattern = nullptr;
}

const char kReportHead[] =
    "\nALIASING REPORT\n"
    "Aliasing from Decimation if: (sec/max) > TestValue\n"
    " TestValue below Nyquist = 0.270000\n"
    " TestValue above Nyquist = 0.450000\n"
    "Aliasing from Upscaling if max frequency is not expected frequency\n\n";

class AliasReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_run_state();
    rs.g_mtfout = report_.file();
  }
  void TearDown() override { reset_run_state(); }
  MemoryStream report_;
};

TEST_F(AliasReportTest, CopiesTheTemporaryTextAndClosesIt) {
  const std::string long_line(250, 'x');  // copied in pieces, unchanged
  const std::string content = "\nTgt cy/mm: 2.000000\n" + long_line + "\nlast line without end";
  // The report reads this stream back and closes it, so it has to be a real read-write file. A
  // MemoryStream can only be written and would close its stream a second time.
  rs.mtftmp = tmpfile();
  ASSERT_NE(rs.mtftmp, nullptr);
  fputs(content.c_str(), rs.mtftmp);

  // The stream stands at its end after the write, so the full text appears only if the report goes
  // back to the start first.
  alias_write_report();
  EXPECT_EQ(report_.text(), kReportHead + content + "\n");
  EXPECT_EQ(rs.mtftmp, nullptr);
}

TEST_F(AliasReportTest, WithoutTemporaryTextOnlyTheHeaders) {
  alias_write_report();
  // The final newline comes from the report itself, with or without copied text.
  EXPECT_EQ(report_.text(), std::string(kReportHead) + "\n");
}

}  // namespace
