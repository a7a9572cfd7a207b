// Allocation that ends the program when memory runs out.
#include "base/allocation.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/console.h"
#include "base/mtfexit.h"
#include "base/report_output.h"

[[noreturn]] static void end_for_memory(const char* message, AllocNotice notice,
                                        const char* perror_tag) {
  if (notice == AllocNotice::kReport)
    report_printf("%s", message);
  else
    fputs(message, console_err());
  if (perror_tag) fprintf(console_err(), "%s: %s\n", perror_tag, strerror(errno));
  mtfexit(-1);
}

// The byte count of count elements of size bytes, or 0 when it overflows.
static size_t byte_count(size_t count, size_t size) {
  size_t bytes;
  if (__builtin_mul_overflow(count, size, &bytes)) return 0;
  return bytes;
}

void* calloc_or_end(size_t count, size_t size, const char* message, AllocNotice notice,
                    const char* perror_tag) {
  void* p = byte_count(count, size) ? calloc(count, size) : nullptr;
  if (!p) {
    errno = ENOMEM;  // also for a product that does not fit, which calloc never saw
    end_for_memory(message, notice, perror_tag);
  }
  return p;
}

void* realloc_or_end(void* p, size_t count, size_t size, const char* message) {
  const size_t bytes = byte_count(count, size);
  void* grown = bytes ? realloc(p, bytes) : nullptr;
  if (!grown) end_for_memory(message, AllocNotice::kStandardError, nullptr);
  return grown;
}
