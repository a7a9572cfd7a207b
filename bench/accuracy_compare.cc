// Compares one mtf report with the ground truth of the generated target it
// measured. Over the patches up to 80 % of the Nyquist frequency it prints
// the largest |peak MTF - truth| against the grid-limited truth (what a
// whole-pixel peak/valley search can see) and against the device truth, the
// largest |average MTF - device truth| (the mean over sampling phases
// estimates the device's own transfer), and the numbers of patches compared
// and missing. Bar targets compare CTF values the same way.
//
// Usage: accuracy_compare TRUTH_FILE REPORT_FILE
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "report_parser.h"

namespace {

struct Truth {
  double ppi = 0;  // the lower of the two resolutions
  struct Patch {
    double frequency, device, grid;
  };
  std::vector<Patch> patches;
};

bool read_truth(const char* path, Truth* t) {
  std::ifstream in(path);
  if (!in) return false;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "ppi") {
      double h = 0, v = 0;
      words >> h >> v;
      t->ppi = std::fmin(h, v);
    } else if (key == "patch") {
      std::string name;
      double modulation = 0;
      Truth::Patch p{};
      words >> name >> p.frequency >> modulation >> p.device >> p.grid;
      if (words) t->patches.push_back(p);
    }
  }
  return t->ppi > 0 && !t->patches.empty();
}

std::string slurp(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: accuracy_compare TRUTH_FILE REPORT_FILE\n");
    return 2;
  }
  Truth truth;
  if (!read_truth(argv[1], &truth)) {
    fprintf(stderr, "accuracy_compare: %s: no resolution or patches\n", argv[1]);
    return 2;
  }
  const ParsedReports parsed = parse_reports(slurp(argv[2]));
  if (parsed.reports.size() != 1) {
    fprintf(stderr, "accuracy_compare: %s: %zu complete reports, expected 1\n", argv[2],
            parsed.reports.size());
    return 2;
  }
  const double limit = 0.8 * truth.ppi / 25.4 / 2;  // cycles/mm
  double peak_grid = 0, peak_device = 0, average = 0;
  int compared = 0, missing = 0;
  for (const Truth::Patch& t : truth.patches) {
    if (t.frequency > limit) continue;
    const PatchResult* found = nullptr;
    for (const PatchResult& r : parsed.reports[0].patches)
      if (std::fabs(r.target_frequency - t.frequency) < 1e-3) found = &r;
    if (!found || found->beyond_nyquist) {
      missing++;
      continue;
    }
    peak_grid = std::fmax(peak_grid, std::fabs(found->peak - t.grid));
    peak_device = std::fmax(peak_device, std::fabs(found->peak - t.device));
    if (found->has_average) average = std::fmax(average, std::fabs(found->average - t.device));
    compared++;
  }
  printf("%.4f %.4f %.4f %d %d\n", peak_grid, peak_device, average, compared, missing);
  return missing == 0 && compared > 0 ? 0 : 1;
}
