// Fuzzes mtf-measure's command line: an input is its arguments, a zero byte
// after each. A command line it takes must give answers that mtf reads one
// per prompt: an answer holding a line break would shift every later one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/mtfexit.h"
#include "fuzz/fuzz_support.h"
#include "tools/measure/measure_options.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  start_fuzzing();
  return 0;
}

namespace {

size_t lines_in(const std::string& s) {
  size_t n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

// The answers of one command line: its letters, then one line for each
// letter that asks a question (c, p, g), the raw geometry when mtf asks for
// it, and the "n" that ends the session.
void check_answers(const MeasureOptions& o, bool raw_scan) {
  const std::string answers = mtf_answers(o, raw_scan);
  bool curve = false;
  for (char c : o.letters) curve |= c == 'c' || c == 'C';
  const size_t want = 2 + curve + raw_scan + (o.printer_ppi > 0) + !o.camera.empty();
  if (lines_in(o.letters) != 0 || lines_in(answers) != want || answers.back() != '\n') abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> words{"mtf-measure"};
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\0', at);
    words.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);
  try {
    const MeasureOptions o = parse_measure_options((int)words.size(), argv.data());
    if (o.scans.empty() || o.jobs < 0 || o.jobs > 1024 || o.out_dir.empty()) abort();
    check_answers(o, false);
    check_answers(o, true);
  } catch (const ProgramEnd& end) {
    if (end.status() != 0 && end.status() != 2) abort();
  }
  return 0;
}
