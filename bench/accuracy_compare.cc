// Compares one mtf report with the ground truth of the generated target it
// measured. Over the patches up to 80 % of the Nyquist frequency it prints
// the largest |peak MTF - truth| against the grid-limited truth (what a
// whole-pixel peak/valley search can see) and against the device truth, the
// largest |average MTF - device truth| (the mean over sampling phases
// estimates the device's own transfer), and the numbers of patches compared
// and missing. Bar targets compare CTF values the same way.
//
// Given a device-MTF file for the same run (lines of frequency, device MTF
// and standard error, as bench/device_fit writes them), it adds, over the
// sine patches up to 90 % of Nyquist, the largest |device MTF estimate -
// device truth|, the number of those patches whose error lies within twice
// the stated standard error, the number compared, the RMS error and the
// median ratio of standard error to error ("- 0 0 - -" for bar targets,
// which have no device estimate). The truth file states the device value
// to 6 decimals: an error within twice the standard error plus that
// rounding counts as covered. With RATIO_FILE, each patch's ratio of
// standard error to error is written there, one a line.
//
// Usage: accuracy_compare TRUTH_FILE REPORT_FILE [DEVICE_FILE [RATIO_FILE]]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/units.h"
#include "report/report_parser.h"

namespace {

struct Truth {
  double ppi = 0;  // the lower of the two resolutions
  bool bar_target = false;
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
    if (key == "kind") {
      std::string kind;
      words >> kind;
      t->bar_target = kind == "bar";
    } else if (key == "ppi") {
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

// The device estimates of a device_fit file: frequency, MTF and standard
// error per fitted patch.
struct DeviceEstimate {
  double frequency, mtf, se;
};

bool read_device_file(const char* path, std::vector<DeviceEstimate>* out) {
  std::ifstream in(path);
  if (!in) return false;
  for (std::string line; std::getline(in, line);) {
    DeviceEstimate e{};
    if (sscanf(line.c_str(), "%lf %lf %lf", &e.frequency, &e.mtf, &e.se) == 3) out->push_back(e);
  }
  return true;
}

// Half a unit of the truth file's last decimal of the device value.
const double kTruthRounding = 5e-7;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// Prints the device columns; false when a sine patch up to the limit has no estimate.
bool print_device_columns(const Truth& truth, const std::vector<DeviceEstimate>& estimates,
                          bool bar_target, FILE* ratio_file) {
  if (bar_target) {
    printf(" - 0 0 - -");
    return true;
  }
  const double limit = 0.9 * truth.ppi / kMmPerInch / 2;  // cycles/mm
  double worst = 0, squares = 0;
  int compared = 0, covered = 0;
  std::vector<double> ratios;
  bool complete = true;
  for (const Truth::Patch& t : truth.patches) {
    if (t.frequency > limit) continue;
    const DeviceEstimate* found = nullptr;
    for (const DeviceEstimate& e : estimates)
      if (std::fabs(e.frequency - t.frequency) < 1e-3) found = &e;
    if (!found) {
      complete = false;
      continue;
    }
    const double error = std::fabs(found->mtf - t.device);
    worst = std::fmax(worst, error);
    squares += error * error;
    if (error <= 2 * found->se + kTruthRounding) covered++;
    ratios.push_back(found->se / std::fmax(error, kTruthRounding));
    if (ratio_file) fprintf(ratio_file, "%.6g\n", ratios.back());
    compared++;
  }
  if (compared == 0) {
    printf(" 0 0 0 - -");
    return false;
  }
  printf(" %.4f %d %d %.4f %.3g", worst, covered, compared, std::sqrt(squares / compared),
         median(ratios));
  return complete;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    fprintf(stderr, "usage: accuracy_compare TRUTH_FILE REPORT_FILE [DEVICE_FILE [RATIO_FILE]]\n");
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
  const double limit = 0.8 * truth.ppi / kMmPerInch / 2;  // cycles/mm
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
  printf("%.4f %.4f %.4f %d %d", peak_grid, peak_device, average, compared, missing);
  bool device_complete = true;
  if (argc >= 4) {
    std::vector<DeviceEstimate> estimates;
    if (!read_device_file(argv[3], &estimates)) {
      fprintf(stderr, "accuracy_compare: %s: cannot be read\n", argv[3]);
      return 2;
    }
    FILE* ratio_file = argc == 5 ? fopen(argv[4], "w") : nullptr;
    if (argc == 5 && !ratio_file) {
      fprintf(stderr, "accuracy_compare: %s: cannot be written\n", argv[4]);
      return 2;
    }
    device_complete = print_device_columns(truth, estimates, truth.bar_target, ratio_file);
    if (ratio_file) fclose(ratio_file);
  }
  printf("\n");
  return missing == 0 && compared > 0 && device_complete ? 0 : 1;
}
