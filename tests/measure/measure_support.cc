/*
 * Turns a generated target's ground truth into corner arguments, picks single values out of JSON
 * by plain text search, and alters one patch of a scan on disk. The list from corner_args feeds
 * corners_flag. clip_valleys works through edit_patch, which rewrites t.tif in place, so call it
 * after generating the scan and before measuring it.
 */
#include "measure_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "support/mtf_arguments.h"
#include "support/test_images.h"

std::vector<std::string> corner_args(const GroundTruth& truth) {
  const std::vector<std::string> all = mtf_arguments(truth);
  return std::vector<std::string>(all.begin() + 2, all.end());
}

std::string corners_flag(const std::vector<std::string>& args) {
  std::string s;
  for (size_t i = 0; i < 6; i++) s += (i ? "," : "") + args[i];
  return s;
}

std::string json_value(const std::string& json, const std::string& key) {
  // The closing quote and colon keep "device_mtf" from matching "device_mtf_se"; the first match
  // wins.
  const std::string quoted = "\"" + key + "\": ";
  const size_t at = json.find(quoted);
  if (at == std::string::npos) return "";
  const size_t from = at + quoted.size();
  // Strings keep their quotes, so callers compare with "\"measured\"", not "measured".
  if (json[from] == '"') return json.substr(from, json.find('"', from + 1) - from + 1);
  return json.substr(from, json.find_first_of(",}\n", from) - from);
}

void edit_patch(const ScratchDir& dir, const Generated& g, const std::string& patch,
                const std::function<double(double, double, double)>& edit) {
  const GrayImage img = read_tiff(dir.path() + "/t.tif");
  // A fatal assertion leaves only this function; the calling test runs on.
  ASSERT_GT(img.width, 0);
  const double col_per_mm = g.truth.number("ppi", 0) / 25.4,
               row_per_mm = g.truth.number("ppi", 1) / 25.4;
  const double left = g.truth.number("outer_ul", 0), top = g.truth.number("outer_ul", 1);
  for (const DataPatch& p : g.data.patches) {
    if (p.name != patch) continue;
    // Rounds inward to whole pixels inside the patch: edges 10.3 and 20.7 give 11 to 20.
    const int c0 = (int)std::ceil(left + p.x * col_per_mm),
              c1 = (int)(left + (p.x + p.w) * col_per_mm);
    const int r0 = (int)std::ceil(top + p.y * row_per_mm),
              r1 = (int)(top + (p.y + p.h) * row_per_mm);
    double lo = 1e9, hi = 0;
    for (int r = r0; r <= r1; r++)
      for (int c = c0; c <= c1; c++)
        lo = std::fmin(lo, img.at(c, r)), hi = std::fmax(hi, img.at(c, r));
    TestScan scan;
    scan.cols = img.width, scan.rows = img.height;
    scan.values = img.value;
    for (int r = r0; r <= r1; r++)
      for (int c = c0; c <= c1; c++)
        scan.values[(size_t)r * img.width + c] = (uint16_t)edit(img.at(c, r), lo, hi);
    write_test_tiff(dir.path() + "/t.tif", scan, img.bits, 1);
    return;
  }
  FAIL() << "no patch " << patch;
}

void clip_valleys(const ScratchDir& dir, const Generated& g, const std::string& patch,
                  double share) {
  // With lo 20, hi 220 and share 0.2, values below 60 become 0.
  edit_patch(dir, g, patch,
             [share](double v, double lo, double hi) { return v < lo + share * (hi - lo) ? 0 : v; });
}
