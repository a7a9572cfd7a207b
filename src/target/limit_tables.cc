// Coefficient tables of the two image-quality specifications.
#include "target/limit_tables.h"

// clang-format off
const double lower_MTF_500[10] = {1.01306, -0.1062835, -0.002818546, 0.001092026,  -5.603957e-05,
                                  1.02829, -0.167473,  0.0106255,    -0.000280874, 0};
// The zero fourth coefficient ends the first set's sum in polynomial_limit after the square term:
// at f = 1 the limit is 1.02774 - 0.0799095 + 0.000304105, about 0.948.
const double lower_CTF_500[10] = {1.02774, -0.0799095, 0.000304105, 0,          0,
                                  1.00838, -0.0805399, -0.00894631, 0.00143781, -5.71711e-05};
// With a leading 0, polynomial_limit adds no term for the second set and returns 0.
const double lower_CTF_1000[10] = {1.01341, -0.0573701, 0.00141666, -1.85487e-05, 0,
                                   0,       0,          0,          0,            0};
// clang-format on
const double upper[2] = {1.05, 1.12};
