// Fuzzes mtf-report's reading of reports and every form it writes of them:
// an input is the text of a report file. What it writes of one report grows
// with the report's lines, never beyond: an axis drawn without end, or a
// loop over a value the text made huge, is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "report/html_index.h"
#include "report/html_page.h"
#include "report/report_export.h"
#include "report/report_limits.h"
#include "report/report_names.h"
#include "report/report_parser.h"
#include "report/report_plot.h"
#include "report/tone_plot.h"

namespace {

// A page without its picture is some 20 KB. Each line of the report adds at
// most a table row and a few plot points, and each row of a table repeats
// the header's texts; a text is escaped at most six times its length, and
// appears a few times more in the page's headings.
const size_t kFixedBytes = 200000, kBytesPerLine = 4000;

void check_size(const std::ostringstream& out, const Report& r, size_t input_size) {
  const size_t lines = r.patches.size() + r.densities.size() + r.problems.size();
  const size_t texts = r.image_file.size() + r.data_file.size() + r.date.size() + r.version.size() +
                       r.serial_number.size() + r.curve.size() + r.spec.size() +
                       r.frequency_label.size();
  if (out.str().size() > kFixedBytes + 8 * input_size + lines * (kBytesPerLine + 12 * texts)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ParsedReports parsed = parse_reports(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<std::string> images;
  for (const Report& r : parsed.reports) images.push_back(r.image_file);
  const std::vector<std::string> names = names_after_images(images);
  std::vector<IndexEntry> index;
  for (size_t i = 0; i < parsed.reports.size(); i++) {
    const Report& r = parsed.reports[i];
    const ReportLimits limits = limits_for_report(r);
    std::ostringstream csv, problems, json, svg, tone, page;
    write_patches_csv(r, csv);
    write_problems_csv(r, problems);
    write_json(r, json);
    write_svg_plot(r, limits.curve, limits.label, svg);
    write_tone_plot(r, tone);
    write_html_page(r, PageExtras(), page);
    for (const std::ostringstream* out : {&csv, &problems, &json, &svg, &tone, &page})
      check_size(*out, r, size);
    index.push_back({r.image_file, &r, names[i] + ".html", ""});
  }
  std::ostringstream page;
  write_html_index("reports", index, page);
  return 0;
}
