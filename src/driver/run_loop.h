// The per-image run loop.
#pragma once

typedef struct tiff TIFF;

// Program entry: banner, options, then one pass per image until the
// operator stops. Never returns: every end, the normal one included, raises
// ProgramEnd through mtfexit, for the caller's outermost frame to turn into
// the exit status. A caller that runs it again frees and resets the run
// state first.
[[noreturn]] void run_program(int argc, char** argv);

// A companion program's look at each image, for what the report does not
// hold (the patch table with every per-patch result, the tone curve, the
// working image and the diagnostic copy): the run loop calls hook(context)
// once per image after its last stage (the diagnostic image included) and
// before the patch table and the images are freed, with the run state as the
// stages left it, the device MTF of every sine patch included (fitted only
// when a hook is set). A run that ends early never reaches it. The hook must
// not write to the report. Null (no call) unless set; mtf never sets it.
// With reads_diagnostic_copy the run paints the diagnostic copy for the hook
// even without option d (which alone writes it to a file), rs.g_orientation
// telling how it lies in the scan.
using AfterStagesHook = void (*)(void* context);
void set_after_stages_hook(AfterStagesHook hook, void* context, bool reads_diagnostic_copy = false);

// The measuring stages of one image in their fixed order, on the image file
// opened and its format read (tif null for PGM and raw), the target data
// and corner points in the run state, and the white, black and lowest-
// frequency patches get_args found: geometry and orientation, the working
// image, the resolution and corner checks, the report header, the patch
// boundaries, the tone curve and polarity, the sine (or bar) table, and the
// device fit when a hook will read it. Returns the orientation code. Raises
// ProgramEnd (mtfexit) where a stage cannot go on.
short run_stages(TIFF* tif, unsigned white, unsigned black, unsigned lowfreq);

// The resolution-range check (skipped for printers) and the 2 percent scale
// check after the image is loaded; both add specification problems.
void check_resolution_and_scale();
