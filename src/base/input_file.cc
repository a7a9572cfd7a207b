// Telling a FIFO, socket or device named as an input from a file.
#include "base/input_file.h"

#include <sys/stat.h>

const char kNotRegularFile[] = "Not a regular file";

bool special_file(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}
