// Fuzzes the target data file reader: patch blocks, the nonlinear table and
// the upright description of bar targets.
#include <cstddef>
#include <cstdint>

#include "base/mtfexit.h"
#include "fuzz/fuzz_support.h"
#include "target/target_data.h"
#include "target/upright_info.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  start_fuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  start_input();
  write_file("target.txt", data, size);
  try {
    unsigned white = 0, black = 0, lowfreq = 0;
    if (get_target_data("target.txt", &white, &black, &lowfreq)) print_upright_info("target.txt");
  } catch (const ProgramEnd&) {
  }
  finish_input();
  return 0;
}
