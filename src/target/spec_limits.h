// Coefficient tables of the PIV and Appendix F image-quality specifications.
#pragma once

extern const double lower_MTF_500[];
extern const double lower_CTF_500[];
extern const double lower_CTF_1000[];
extern const double upper[];
