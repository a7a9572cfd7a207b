// The stages' console: the process's standard streams, or a memory stream
// that collects what a companion does not show.
#include "base/console.h"

#include <cstdlib>

// Null while no CapturedConsole is in place: the standard streams are read
// at each call, as a program may replace them.
static FILE* captured_out = nullptr;
static FILE* captured_err = nullptr;

FILE* console_out() { return captured_out ? captured_out : stdout; }

FILE* console_err() { return captured_err ? captured_err : stderr; }

// A memory stream that cannot be opened leaves the console as it is.
CapturedConsole::CapturedConsole()
    : stream_(open_memstream(&text_, &size_)),
      out_before_(captured_out),
      err_before_(captured_err) {
  if (!stream_) return;
  captured_out = stream_;
  captured_err = stream_;
}

CapturedConsole::~CapturedConsole() {
  if (!stream_) return;
  captured_out = out_before_;
  captured_err = err_before_;
  fclose(stream_);
  free(text_);
}

std::string CapturedConsole::text() {
  if (!stream_) return std::string();
  fflush(stream_);
  return std::string(text_, size_);
}
