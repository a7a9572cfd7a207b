// The fixed console texts: their frames and formatted pieces.
#include "driver/notices.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

// Runs one notice printer at a time with standard error captured, splits the text into lines and
// checks the frames and pieces that must come out exactly. Each test passes its printer to the
// shared helper, so nothing carries over between tests. The final newline adds no empty element,
// so the last line seen is the last one printed, which for the help text and the data rights
// notice is a single space.
static std::vector<std::string> lines_of(void (*print)()) {
  testing::internal::CaptureStderr();
  print();
  std::istringstream text(testing::internal::GetCapturedStderr());
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

TEST(Notices, BannerIsAFrameOfFiftySixColumns) {
  const std::vector<std::string> lines = lines_of(print_development_notice);
  ASSERT_EQ(lines.size(), 4u + 15u + 6u);  // with the blank lines before and after
  int version_lines = 0;
  for (size_t i = 4; i < 19; i++) {
    SCOPED_TRACE(lines[i]);
    // The tab makes the byte count differ from the columns shown, so this line is compared as a
    // whole instead of by length.
    if (lines[i].find('\t') != std::string::npos) {
      EXPECT_EQ(lines[i], "*                     V" MTF_VERSION "\t                       *");
      version_lines++;
      continue;
    }
    EXPECT_EQ(lines[i].size(), 56u);
    EXPECT_EQ(lines[i].front(), '*');
    EXPECT_EQ(lines[i].back(), '*');
  }
  EXPECT_EQ(version_lines, 1);
  EXPECT_EQ(lines[9], "*                     Vantrel                          *");
}

TEST(Notices, HelpShowsASinglePercentSign) {
  const std::vector<std::string> lines = lines_of(print_help);
  EXPECT_EQ(lines.front(), "*************** HELP ***************");
  // A percent sign left doubled would make no line equal to this text.
  bool found = false;
  for (const std::string& line : lines)
    if (line == "   W = modulation of very low freq. bar (< 2.5% of Nyquist freq.) ") found = true;
  EXPECT_TRUE(found);
  EXPECT_EQ(lines.back(), " ");
}

TEST(Notices, DataRightsNoticeIsFramedByStarLines) {
  const std::vector<std::string> lines = lines_of(print_data_rights_notice);
  const std::string stars(79, '*');
  std::vector<size_t> frames;
  for (size_t i = 0; i < lines.size(); i++) {
    EXPECT_LE(lines[i].size(), 79u) << lines[i];
    if (lines[i] == stars) frames.push_back(i);
  }
  // Notice, credits, closing line: two blank lines before the first frame.
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames.front(), 2u);
  EXPECT_EQ(frames.back(), lines.size() - 2);
  EXPECT_EQ(lines.back(), " ");
}
