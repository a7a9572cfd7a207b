// The per-image run loop.
#pragma once

// Program entry: banner, options, then one pass per image until the
// operator stops. Never returns; ends through mtfexit.
[[noreturn]] void run_program(int argc, char** argv);

// The resolution-range check (skipped for printers) and the 2 percent scale
// check after the image is loaded; both add specification problems.
void check_resolution_and_scale();

// Frees the patch table (with the patches' verbose histograms), the working
// image and the diagnostic copy of a run, and clears their pointers.
void free_run_memory();
