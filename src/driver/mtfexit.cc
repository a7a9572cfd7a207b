/*
 * Flushes standard output, then ends the process with the caller's status.
 */
#include "driver/mtfexit.h"

#include <cstdio>
#include <cstdlib>

[[noreturn]] void mtfexit(int status) {
  fflush(stdout);
  exit(status);
}
