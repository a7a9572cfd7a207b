// The report page's picture of where the run measured, made in the scan's
// process from the run's diagnostic copy before the copy is freed.
#pragma once

#include <string>

// The diagnostic copy the way the scan lies, in the diagnostic image's
// colours, shrunk by area averaging so that neither side exceeds max_side,
// as a PNG file, made on the run's threads; "" when the run kept no copy or
// libpng fails.
std::string diagnostic_picture_png(int max_side);
