// The lower and upper specification limits of the MTF (sine targets) or CTF
// (bar targets) at one image frequency.
#pragma once

// Limits at frequency f (cycles/mm) for a sine (bar = 0) or bar target of
// resolution class res (500 or 1000), from the PIV set (piv nonzero) or the
// Appendix F set. Outside the specification's frequency range the limits are
// -99999.9999 and 99999.9999 and the result is false.
bool spec_limits_at(double f, int bar, int res, int piv, double* low, double* high);
