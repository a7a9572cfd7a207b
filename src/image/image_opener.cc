// The installed image opener: kept outside the run state because it is set
// once by a companion program and outlives every run.
#include "image/image_opener.h"

static ImageOpener installed = nullptr;

void set_image_opener(ImageOpener opener) { installed = opener; }

TIFF* open_through_image_opener(const char* name, unsigned max_side, std::string* error) {
  error->clear();
  return installed ? installed(name, max_side, error) : nullptr;
}
