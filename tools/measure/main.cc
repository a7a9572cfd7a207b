// mtf-measure: measures a batch of scans unattended, each exactly as mtf
// would, and writes the results keyed by file name.
#include "batch.h"
#include "measure_options.h"

#include "base/mtfexit.h"

int main(int argc, char** argv) {
  try {
    return measure_batch(parse_measure_options(argc, argv));
  } catch (const ProgramEnd& end) {
    return end.status();
  }
}
