// The resolution class that picks a set of limits, and the lower and upper
// specification limits of the MTF (sine targets) or CTF (bar targets) at one
// image frequency.
#pragma once

// The resolution class, ppi, of a target measured at ppi_horz by ppi_vert
// pixels per inch: 1000 when both, truncated toward zero, are at least 751;
// otherwise (an undefined resolution included) 500.
int resolution_class(double ppi_horz, double ppi_vert);

// Limits at frequency f (cycles/mm) for a sine (bar = 0) or bar target of
// resolution class res (500 or 1000), from the PIV set (piv nonzero) or the
// Appendix F set. Outside the specification's frequency range the limits are
// -99999.9999 and 99999.9999 and the result is false.
bool spec_limits_at(double f, int bar, int res, int piv, double* low, double* high);
