// The batch: every scan measured in its own child process, at most -j at
// once, its files written as soon as it ends, then the summary.
#pragma once

#include "measure_options.h"

// Measures every scan and returns the exit status: 0 all measured (and
// passed, with a spec), 1 all measured but some failed the spec, 2 some scan
// not measured or its files not written.
int measure_batch(const MeasureOptions& options);
