// The patch and problem tables as CSV and the whole report as one JSON
// document, in the text forms of report_format.h.
#include "report/report_export.h"

#include <string>

#include "report/report_format.h"

namespace {

// Chosen once per report from bar_target, so the rows of one table can't mix the two names; the
// CSV and the JSON both take it from here.
const char* quantity(const Report& r) { return r.bar_target ? "CTF" : "MTF"; }

}  // namespace

void write_patches_csv(const Report& r, std::ostream& out) {
  // The rows below fill these 21 columns by position alone, so a column added or moved here needs
  // the same change in both row endings, the short one for beyond_nyquist and the full one.
  out << "image,data_file,date,serial_number,ppi_horz,ppi_vert,skew_horz_deg,skew_vert_deg,"
         "skew_avg_deg,direction,curve,spec,quantity,target_frequency,image_frequency,modulation,"
         "peak,average,std_dev,aliased,beyond_nyquist\n";
  for (const PatchResult& p : r.patches) {
    out << csv_field(r.image_file) << ',' << csv_field(r.data_file) << ',' << csv_field(r.date)
        << ',' << csv_field(r.serial_number) << ',';
    // Without a scanner resolution line the two cells stay empty, even if the ppi fields hold
    // values, as they may for a camera run.
    out << (r.has_resolution ? number_text(r.ppi_horz) : "") << ','
        << (r.has_resolution ? number_text(r.ppi_vert) : "") << ',';
    // The skew_avg_deg column gets skew_signed, so it shows the sense of the turn, which skew_avg
    // lacks. The direction goes out unquoted, as the parser admits only "Horizontal" and
    // "Vertical".
    out << number_text(r.skew_horz) << ',' << number_text(r.skew_vert) << ',' << number_text(r.skew_signed) << ','
        << r.direction << ',' << csv_field(r.curve) << ',' << csv_field(r.spec) << ','
        << quantity(r) << ',' << number_text(p.target_frequency) << ',';
    // The comma after target_frequency is already written, so these five leave image_frequency to
    // std_dev empty and put false and true under aliased and beyond_nyquist, keeping the row at 21
    // fields.
    if (p.beyond_nyquist) {
      out << ",,,,,false,true\n";
      continue;
    }
    // Missing averages become empty cells, since a 0 would read as a measured value.
    out << number_text(p.image_frequency) << ',' << number_text(p.modulation) << ',' << number_text(p.peak) << ','
        << (p.has_average ? number_text(p.average) : "") << ',' << (p.has_average ? number_text(p.std_dev) : "")
        << ',' << (p.aliased ? "true" : "false") << ",false\n";
  }
}

void write_problems_csv(const Report& r, std::ostream& out) {
  out << "image,problem\n";
  for (const std::string& line : r.problems)
    out << csv_field(r.image_file) << ',' << csv_field(line) << '\n';
}

void write_json(const Report& r, std::ostream& out) {
  out << "{\n";
  out << "  \"image\": " << json_string(r.image_file) << ",\n";
  out << "  \"data_file\": " << json_string(r.data_file) << ",\n";
  out << "  \"date\": " << json_string(r.date) << ",\n";
  out << "  \"version\": " << json_string(r.version) << ",\n";
  out << "  \"serial_number\": " << json_string(r.serial_number) << ",\n";
  // The key is present either way: null tells an unknown resolution from a measured one.
  if (r.has_resolution)
    out << "  \"resolution_ppi\": {\"horz\": " << number_text(r.ppi_horz) << ", \"vert\": " << number_text(r.ppi_vert)
        << "},\n";
  else
    out << "  \"resolution_ppi\": null,\n";
  out << "  \"skew_deg\": {\"horz\": " << number_text(r.skew_horz) << ", \"vert\": " << number_text(r.skew_vert)
      << ", \"avg\": " << number_text(r.skew_signed) << "},\n";
  out << "  \"direction\": " << json_string(r.direction) << ",\n";
  out << "  \"curve\": " << json_string(r.curve) << ",\n";
  // An empty spec means that no check was applied, which null states more plainly than an empty
  // string.
  out << "  \"spec\": " << (r.spec.empty() ? "null" : json_string(r.spec)) << ",\n";
  out << "  \"quantity\": \"" << quantity(r) << "\",\n";
  out << "  \"frequency_label\": " << json_string(r.frequency_label) << ",\n";
  out << "  \"patches\": [";
  for (size_t i = 0; i < r.patches.size(); i++) {
    const PatchResult& p = r.patches[i];
    // The separator goes before each element, not after it, so the early continue below can't
    // leave a missing or trailing comma.
    out << (i ? ",\n" : "\n") << "    {\"target_frequency\": " << number_text(p.target_frequency);
    // Such a patch ends here with its target frequency and the flag alone, so a reader must test
    // beyond_nyquist before asking for the other keys.
    if (p.beyond_nyquist) {
      out << ", \"beyond_nyquist\": true}";
      continue;
    }
    out << ", \"image_frequency\": " << number_text(p.image_frequency) << ", \"modulation\": "
        << number_text(p.modulation) << ", \"peak\": " << number_text(p.peak);
    // Here the two keys are left out altogether, unlike the empty cells of the CSV.
    if (p.has_average) out << ", \"average\": " << number_text(p.average) << ", \"std_dev\": " << number_text(p.std_dev);
    out << ", \"aliased\": " << (p.aliased ? "true" : "false") << ", \"beyond_nyquist\": false}";
  }
  // With no patches the bracket closes on the same line, giving [].
  out << (r.patches.empty() ? "],\n" : "\n  ],\n");
  out << "  \"problems\": [";
  for (size_t i = 0; i < r.problems.size(); i++)
    out << (i ? ", " : "") << json_string(r.problems[i]);
  out << "]\n}\n";
}
