// Where the stages' messages to the operator go: standard output and
// standard error, unless a companion program collects them while it calls a
// stage whose messages are not its own to show (the locator reading a
// target data file).
#pragma once

#include <cstdio>
#include <string>

// The streams the stages write their messages to, and report_printf its
// standard-output copy: stdout and stderr as they are at the call, unless a
// CapturedConsole is in place.
FILE* console_out();
FILE* console_err();

// Collects both streams' messages, in the order written, in memory instead
// of showing them, from its making to its end; the console then goes back
// to what it was. Not for use while stages run on other threads.
class CapturedConsole {
 public:
  CapturedConsole();
  ~CapturedConsole();
  CapturedConsole(const CapturedConsole&) = delete;
  CapturedConsole& operator=(const CapturedConsole&) = delete;

  // The messages collected so far.
  std::string text();

 private:
  FILE* stream_;
  char* text_ = nullptr;
  size_t size_ = 0;
  FILE* out_before_;
  FILE* err_before_;
};
