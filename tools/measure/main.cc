// mtf-measure: measures a batch of scans unattended, each exactly as mtf
// would, and writes the results keyed by file name.
#include <cstdlib>

#include "batch.h"
#include "measure_options.h"

[[noreturn]] void end_for_command_line(int status) { exit(status); }

int main(int argc, char** argv) { return measure_batch(parse_measure_options(argc, argv)); }
