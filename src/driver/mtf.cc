// mtf: measures the MTF (or CTF) of an imaging device from one image of a
// printed test target.
#include "driver/run_loop.h"

int main(int argc, char** argv) { run_program(argc, argv); }
