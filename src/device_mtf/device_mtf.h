// The device's own MTF of every sine patch, from a least-squares sinusoid
// fitted to all pixels of the patch's measuring area. It stands beside the
// certified peak MTF and never replaces it: nothing is printed.
#pragma once

#include <string>

#include "base/target_patch.h"

// Fits every sine patch after the certified measurement. Reads the patch
// table (measuring areas), the working image, the geometry and the tone
// curve; writes each sine or bar patch's device_fit, device_mtf and
// device_mtf_se. Never ends the run.
void compute_device_mtf();

// Words for a fit outcome, for companions that report it ("bar target",
// ...); null for DeviceFit::done and DeviceFit::not_run.
const char* device_fit_reason(DeviceFit fit);

// The short form of a reason device_fit_reason() gives, for a table cell
// ("beyond Nyquist", ...); the text itself when it is none of them.
std::string device_fit_short_reason(const std::string& reason);
