// Fuzzes one whole measurement run: the program as started from the command
// line with an image and its target data file. An input is three text lines
// and two files:
//   the answers on standard input, '|' between them: the run options as
//   typed at the menu, then what else the run asks (e.g. "pe|50": printer
//   assessment at 50 ppi)
//   the arguments after the two file names: six corner coordinates, the
//     direction and, for bar targets, the rotation
//   the byte length of the data file
// then the data file, then the image (a PGM when it starts with "P5",
// otherwise read as TIFF).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "base/mtfexit.h"
#include "driver/run_loop.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  start_fuzzing();
  return 0;
}

// Cuts the next line off `text`; false when there is none.
static bool next_line(std::string& text, std::string& line) {
  const size_t end = text.find('\n');
  if (end == std::string::npos) return false;
  line = text.substr(0, end);
  text.erase(0, end + 1);
  return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string rest(reinterpret_cast<const char*>(data), size);
  std::string options, arguments, length;
  if (!next_line(rest, options) || !next_line(rest, arguments) || !next_line(rest, length))
    return 0;
  char* end = nullptr;
  const unsigned long data_size = strtoul(length.c_str(), &end, 10);
  if (end == length.c_str() || data_size > rest.size()) return 0;

  start_input();
  const std::string image = rest.substr(data_size);
  const char* image_name = image.compare(0, 2, "P5") == 0 ? "scan.pgm" : "scan.tif";
  write_file("target.txt", reinterpret_cast<const uint8_t*>(rest.data()), data_size);
  write_file(image_name, reinterpret_cast<const uint8_t*>(image.data()), image.size());
  // The answers, then "n" to the question whether to process another image.
  std::string answers = options + "\nn\n";
  for (char& c : answers)
    if (c == '|') c = '\n';
  write_file("answers", reinterpret_cast<const uint8_t*>(answers.data()), answers.size());
  remove("MTFOUT.txt");

  std::vector<std::string> words{"mtf", image_name, "target.txt"};
  std::istringstream split(arguments);
  for (std::string w; words.size() < 11 && split >> w;) words.push_back(w);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);
  // A hook, as the companions set one, so that the device-MTF fit runs too.
  set_after_stages_hook([](void*) {}, nullptr);
  if (freopen("answers", "r", stdin)) {
    try {
      run_program((int)words.size(), argv.data());
    } catch (const ProgramEnd&) {
    }
  }
  finish_input();
  return 0;
}
