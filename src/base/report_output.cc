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

#include "base/run_state.h"

void report_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  vfprintf(stdout, format, args);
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

bool open_report_file(const char* name) {
  close_report_file();
  report_fd = open(name, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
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
// from a report already in the file. The lock serialises the reports of
// programs sharing the file; where locks are not supported the single
// appending write still keeps a report together.
static void append_report(const char* text, size_t size) {
  if (size <= 1) return;
  const bool locked = flock(report_fd, LOCK_EX) == 0;
  struct stat st;
  if (fstat(report_fd, &st) != 0 || st.st_size == 0) {
    text++;
    size--;
  }
  if (!write_all(report_fd, text, size))
    fprintf(stderr, "mtf: Could not write the report to %s: %s\n\n", report_name.c_str(),
            strerror(errno));
  if (locked) flock(report_fd, LOCK_UN);
}

void close_report_file() {
  if (report_fd < 0) return;
  if (rs.g_mtfout == report_stream) rs.g_mtfout = nullptr;
  if (fclose(report_stream) != 0)
    fprintf(stderr, "mtf: Could not fclose g_mtfout: %s\n\n", strerror(errno));
  append_report(report_text, report_size);
  free(report_text);
  report_text = nullptr;
  report_size = 0;
  report_stream = nullptr;
  if (close(report_fd) != 0)
    fprintf(stderr, "mtf: Could not fclose g_mtfout: %s\n\n", strerror(errno));
  report_fd = -1;
}
