// A generated target opened in-process the way a streamlined run of it
// would be after its inputs, for tests that drive the program's stages.
#pragma once

#include <tiffio.h>

#include "support/generated_target.h"

struct GeneratedRun {
  TIFF* tif = nullptr;  // the open scan; the caller closes it
  unsigned white = 0, black = 0, lowfreq = 0;
};

// Resets the run state, reads the target data file "t.txt" in `dir`, opens
// the (TIFF) scan and sets its format fields, the direction and the ground
// truth's three corner points.
GeneratedRun open_generated_run(const ScratchDir& dir, const Generated& g);

// Frees what the measuring stages allocated for the run (patch table,
// images, tone-curve tables) and resets the run state.
void release_generated_run();
