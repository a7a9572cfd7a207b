// Coefficient tables of the Appendix F and PIV image-quality specifications:
// the lower limits of the MTF (sine targets) and CTF (bar targets) as
// polynomials c0 + c1 f + ... + c4 f^4 in the image frequency f (cycles/mm),
// entries 0-4 the Appendix F set, 5-9 the PIV set.
#pragma once

extern const double lower_MTF_500[10];   // sine targets, 500 ppi
extern const double lower_CTF_500[10];   // bar targets, 500 ppi
extern const double lower_CTF_1000[10];  // bar targets, 1000 ppi
// Upper limit: Appendix F, then PIV.
extern const double upper[2];
