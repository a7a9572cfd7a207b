// mtf: measures the MTF (or CTF) of an imaging device from one image of a
// printed test target.
#include "base/mtfexit.h"
#include "driver/run_loop.h"

int main(int argc, char** argv) {
  try {
    run_program(argc, argv);
  } catch (const ProgramEnd& end) {
    return end.status();
  }
}
