// Whether the sine patches of a scan show the frequencies its data file
// states. The data file of another target with the same frame (the same
// target made for another resolution, or one whose frequencies are each a
// step apart) is located and measured like the right one, and its table
// looks plausible: only the waves themselves tell them apart.
#pragma once

#include <string>

#include "base/target_patch.h"

// The frequency of the wave across a sine patch's measuring area, cycles
// per target mm along the target's width through the run's geometry,
// searched between f_lo and f_hi; 0 when no wave stands out of the
// patch's gray profile there. Reads the working image and the geometry.
double shown_frequency(const TargetPatch& p, double f_lo, double f_hi);

// Compares each sine patch's shown frequency with the one its data file
// states. Returns "" when they agree within 3 % on at least half of the
// patches that show a wave (or fewer than two show one); else what was
// found, for a refusal: "7 of 9 patches more than 3 % off; the one stated
// at 2 cy/mm shows 1.00". Reads the patch table, the working image and the
// geometry.
std::string sine_frequency_mismatch();
