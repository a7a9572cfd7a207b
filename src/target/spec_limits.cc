#include "target/spec_limits.h"

const double lower_MTF_500[] = {0};
const double lower_CTF_500[] = {0};
const double lower_CTF_1000[] = {0};
const double upper[] = {0};
