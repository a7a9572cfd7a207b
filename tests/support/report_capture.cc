/*
 * Points the global rs.g_mtfout at a temporary file while the object lives and reads it back on
 * request. The pointer is shared, so captures must not overlap.
 */
#include "support/report_capture.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "base/run_state.h"

ReportCapture::ReportCapture(Stdout out) {
  rs.g_mtfout = tmpfile();
  if (out == Stdout::kCapture) {
    testing::internal::CaptureStdout();
    capturing_ = true;
  }
}

ReportCapture::~ReportCapture() {
  // finish() compares against the report file, so it runs before the file is closed.
  if (capturing_) finish();
  if (rs.g_mtfout) fclose(rs.g_mtfout);
  rs.g_mtfout = nullptr;
}

std::string ReportCapture::text() const {
  fflush(rs.g_mtfout);
  const long end = ftell(rs.g_mtfout);
  std::string s((size_t)end, '\0');
  rewind(rs.g_mtfout);
  const size_t got = fread(&s[0], 1, s.size(), rs.g_mtfout);
  s.resize(got);
  // Returns to the end so that later output is appended.
  fseek(rs.g_mtfout, 0, SEEK_END);
  return s;
}

std::string ReportCapture::finish() {
  EXPECT_TRUE(capturing_) << "finish() needs a capture of standard output";
  if (!capturing_) return text();
  capturing_ = false;
  fflush(stdout);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(text(), out) << "report file and standard output differ";
  return out;
}
