#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/run_state.h"

// The first descriptor an input may open; every one from here up is closed
// after the input, as the end of the process would close it.
static int first_input_fd = 3;
static std::string scratch;  // the working folder of every input
static int home_fd = -1;     // the folder libFuzzer was started in

void start_fuzzing() {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/mtf-fuzz-XXXXXX";
  home_fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (home_fd < 0 || !mkdtemp(&pattern[0])) {
    perror("mtf fuzz: scratch folder");
    abort();
  }
  scratch = pattern;
  const char* verbose = getenv("MTF_FUZZ_VERBOSE");
  if (!verbose || *verbose != '1') {
    stdout = fopen("/dev/null", "w");
    stderr = fopen("/dev/null", "w");
  }
  first_input_fd = open("/dev/null", O_RDONLY);
  close(first_input_fd);
}

void start_input() {
  if (chdir(scratch.c_str()) != 0) {
    perror(scratch.c_str());
    abort();
  }
}

void write_file(const char* name, const uint8_t* data, size_t size) {
  FILE* f = fopen(name, "wb");
  if (!f || fwrite(data, 1, size, f) != size || fclose(f) != 0) {
    perror(name);
    abort();
  }
}

// Descriptors are handed out lowest first, so the leftovers of an input sit
// in one block from first_input_fd up; a short gap is passed over.
static void close_leftover_fds() {
  for (int fd = first_input_fd, misses = 0; misses < 16; fd++) {
    if (close(fd) == 0)
      misses = 0;
    else
      misses++;
  }
}

void finish_input() {
  free_run_state();
  close_leftover_fds();
  reset_run_state();
  if (fchdir(home_fd) != 0) abort();
}
