// The upright description of a bar target: the first run of lines in its
// data file that begin with "##", shown to the operator before the rotation
// is asked.
#include "target/upright_info.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/mtfexit.h"
#include "target/data_lines.h"

void print_upright_info(const char* data_filename) {
  FILE* fp = fopen(data_filename, "r");
  if (!fp) {
    fprintf(stderr, "\nCould not open %s\n", data_filename);
    fprintf(stderr, "%s\n\n", strerror(errno));
    mtfexit(-1);
  }
  char line[kDataLineSize];
  bool in_block = false;
  while (fgets(line, sizeof line, fp)) {
    const bool described = line[0] == '#' && line[1] == '#';
    if (described) {
      fputs(line, stderr);
      in_block = true;
    } else if (in_block) {
      break;
    }
  }
  fclose(fp);
}
