// mtf-target: renders test targets of known sharpness for mtf, with their
// target data file and ground truth.
#include <cstdio>

#include "target_generator/generate.h"
#include "target_generator/options.h"

int main(int argc, char** argv) {
  GeneratorOptions opt;
  std::string err = parse_options(argc, argv, opt);
  if (!err.empty()) {
    fprintf(stderr, "mtf-target: %s\n", err.c_str());
    return 2;
  }
  if (opt.help) {
    print_usage(stdout);
    return 0;
  }
  GeneratedFiles files;
  err = generate_target(opt, files);
  if (!err.empty()) {
    fprintf(stderr, "mtf-target: %s\n", err.c_str());
    return 1;
  }
  printf("image:        %s\ndata file:    %s\nground truth: %s\nmeasure with:\n%s\n",
         files.image.c_str(), files.data.c_str(), files.truth.c_str(), files.command.c_str());
  return 0;
}
