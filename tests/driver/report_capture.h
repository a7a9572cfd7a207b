// Captures what a report writer sends to standard output and to the report
// file, so a test can check both copies.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/run_state.h"

class ReportCapture {
 public:
  ReportCapture() {
    rs.g_mtfout = tmpfile();
    testing::internal::CaptureStdout();
  }
  ~ReportCapture() {
    if (!done_) finish();
  }
  // Stops capturing; returns standard output and checks that the report
  // file received the identical text.
  std::string finish() {
    done_ = true;
    fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    std::string file;
    rewind(rs.g_mtfout);
    for (int ch; (ch = fgetc(rs.g_mtfout)) != EOF;) file += (char)ch;
    fclose(rs.g_mtfout);
    rs.g_mtfout = nullptr;
    EXPECT_EQ(file, out) << "report file and standard output differ";
    return out;
  }

 private:
  bool done_ = false;
};
