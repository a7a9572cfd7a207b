#include "base/report_output.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/console.h"
#include "base/run_state.h"

bool standard_output_failed() {
  static bool failed = false;
  if (failed || !ferror(stdout)) return failed;
  failed = true;
  fprintf(stderr, "mtf: Could not write the report to standard output: %s\n\n", strerror(errno));
  return true;
}

void report_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  vfprintf(console_out(), format, args);
  standard_output_failed();
  if (rs.g_mtfout) vfprintf(rs.g_mtfout, format, again);
  va_end(again);
  va_end(args);
}

void report_file_printf(const char* format, ...) {
  if (!rs.g_mtfout) return;
  va_list args;
  va_start(args, format);
  vfprintf(rs.g_mtfout, format, args);
  va_end(args);
}

// The open report: the file, its name for messages, and the memory stream
// rs.g_mtfout writes into. Tests may point rs.g_mtfout at a stream of their
// own; only the stream opened here is ever appended to the file.
static int report_fd = -1;
static std::string report_name;
static FILE* report_stream = nullptr;
static char* report_text = nullptr;
static size_t report_size = 0;
static bool report_existed = false;  // the file was there when the run opened it

// Only a regular file (or a link to one) can hold reports; character
// devices such as /dev/null are allowed too. O_NONBLOCK keeps a FIFO without
// a reader from stopping the run at open; it is refused like any other kind.
static int open_report_fd(const char* name) {
  const int fd = open(name, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISCHR(st.st_mode)) ||
      fcntl(fd, F_SETFL, O_APPEND) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool open_report_file(const char* name) {
  close_report_file();
  struct stat st;
  report_existed = stat(name, &st) == 0;
  report_fd = open_report_fd(name);
  if (report_fd < 0) return false;
  report_stream = open_memstream(&report_text, &report_size);
  if (!report_stream) {
    close(report_fd);
    report_fd = -1;
    return false;
  }
  report_name = name;
  fputc('\n', report_stream);
  rs.g_mtfout = report_stream;
  return true;
}

// Writes all `size` bytes, retrying short writes; false with errno set on
// failure.
static bool write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= (size_t)n;
  }
  return true;
}

// Appends the run's text, which starts with the newline that separates it
// from what the file held: a file this run created takes it only when
// another program has written to it since. The lock serialises the reports
// of programs sharing the file; where locks are not supported the single
// appending write still keeps a report together. A write that fails part
// way is cut back off, so that no later report follows a fragment.
static bool append_report(const char* text, size_t size) {
  const bool locked = flock(report_fd, LOCK_EX) == 0;
  struct stat st;
  const bool sized = fstat(report_fd, &st) == 0;
  if (!report_existed && sized && st.st_size == 0) {
    text++;
    size--;
  }
  bool written = write_all(report_fd, text, size);
  if (!written) {
    fprintf(stderr, "mtf: Could not write the report to %s: %s\n\n", report_name.c_str(),
            strerror(errno));
    if (sized && S_ISREG(st.st_mode) && ftruncate(report_fd, st.st_size) != 0)
      fprintf(stderr, "mtf: Could not remove the partial report from %s: %s\n\n",
              report_name.c_str(), strerror(errno));
  }
  if (locked) flock(report_fd, LOCK_UN);
  return written;
}

bool close_report_file() {
  if (report_fd < 0) return true;
  if (rs.g_mtfout == report_stream) rs.g_mtfout = nullptr;
  if (fclose(report_stream) != 0)
    fprintf(stderr, "mtf: Could not fclose g_mtfout: %s\n\n", strerror(errno));
  const bool appended = append_report(report_text, report_size);
  free(report_text);
  report_text = nullptr;
  report_size = 0;
  report_stream = nullptr;
  if (close(report_fd) != 0)
    fprintf(stderr, "mtf: Could not fclose g_mtfout: %s\n\n", strerror(errno));
  report_fd = -1;
  return appended;
}
