// Captures what a stage writes to the report file (rs.g_mtfout, an
// anonymous temporary file for the lifetime of the object) and, when asked,
// to standard output as well, so a test can check both copies.
#pragma once

#include <string>

class ReportCapture {
 public:
  enum class Stdout { kLeave, kCapture };
  explicit ReportCapture(Stdout out = Stdout::kLeave);
  ~ReportCapture();
  ReportCapture(const ReportCapture&) = delete;
  ReportCapture& operator=(const ReportCapture&) = delete;

  // Everything written to the report file so far.
  std::string text() const;
  // With Stdout::kCapture: stops capturing standard output, returns it and
  // checks that the report file received the identical text.
  std::string finish();

 private:
  bool capturing_ = false;
};
