// CSV follows RFC 4180 (fields quoted when they hold a comma, quote or line
// break); JSON numbers are written with enough digits to round-trip the
// three decimals of the report.
#include "report_export.h"

#include <cstdio>
#include <string>

namespace {

// Quotes a field only when it must be, doubling the quotes inside: a"b becomes "a""b".
std::string csv_field(const std::string& s) {
  if (s.find_first_of(",\"\n\r") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

// Six significant digits without trailing zeros: 0.450 gives 0.45 and 123.456 stays whole. Three
// decimals survive up to 999.999; 1234.567 gives 1234.57.
std::string num(double v) {
  char buf[40];
  snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

// Escapes quotes, backslashes and control characters below 0x20; other bytes, UTF-8 sequences
// included, pass unchanged.
std::string json_string(const std::string& s) {
  std::string q = "\"";
  // Unsigned, as bytes from 0x80 up would be negative in a signed char and fall under the c < 0x20
  // test.
  for (unsigned char c : s) {
    switch (c) {
      case '"': q += "\\\""; break;
      case '\\': q += "\\\\"; break;
      case '\n': q += "\\n"; break;
      case '\t': q += "\\t"; break;
      case '\r': q += "\\r"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          snprintf(buf, sizeof buf, "\\u%04x", c);
          q += buf;
        } else {
          q += (char)c;
        }
    }
  }
  return q + "\"";
}

const char* quantity(const Report& r) { return r.bar_target ? "CTF" : "MTF"; }

}  // namespace

// Each row repeats the report's header values so that it can be read alone. The 21 fields written
// below must keep the order of the header line.
void write_patches_csv(const Report& r, std::ostream& out) {
  out << "image,data_file,date,serial_number,ppi_horz,ppi_vert,skew_horz_deg,skew_vert_deg,"
         "skew_avg_deg,direction,curve,spec,quantity,target_frequency,image_frequency,modulation,"
         "peak,average,std_dev,aliased,beyond_nyquist\n";
  for (const PatchResult& p : r.patches) {
    out << csv_field(r.image_file) << ',' << csv_field(r.data_file) << ',' << csv_field(r.date)
        << ',' << csv_field(r.serial_number) << ',';
    // Empty fields, not 0, when the report gives no resolution.
    out << (r.has_resolution ? num(r.ppi_horz) : "") << ','
        << (r.has_resolution ? num(r.ppi_vert) : "") << ',';
    out << num(r.skew_horz) << ',' << num(r.skew_vert) << ',' << num(r.skew_avg) << ','
        << r.direction << ',' << csv_field(r.curve) << ',' << csv_field(r.spec) << ','
        << quantity(r) << ',' << num(p.target_frequency) << ',';
    if (p.beyond_nyquist) {
      // Five empty fields stand for image_frequency through std_dev, which keeps aliased and
      // beyond_nyquist in their columns.
      out << ",,,,,false,true\n";
      continue;
    }
    out << num(p.image_frequency) << ',' << num(p.modulation) << ',' << num(p.peak) << ','
        << (p.has_average ? num(p.average) : "") << ',' << (p.has_average ? num(p.std_dev) : "")
        << ',' << (p.aliased ? "true" : "false") << ",false\n";
  }
}

// The header is written even without problems, so the file then holds just that line.
void write_problems_csv(const Report& r, std::ostream& out) {
  out << "image,problem\n";
  for (const std::string& line : r.problems)
    out << csv_field(r.image_file) << ',' << csv_field(line) << '\n';
}

// The top-level keys are the same for every report, with null for a missing resolution or an empty
// spec; only the patch objects vary in their keys.
void write_json(const Report& r, std::ostream& out) {
  out << "{\n";
  out << "  \"image\": " << json_string(r.image_file) << ",\n";
  out << "  \"data_file\": " << json_string(r.data_file) << ",\n";
  out << "  \"date\": " << json_string(r.date) << ",\n";
  out << "  \"version\": " << json_string(r.version) << ",\n";
  out << "  \"serial_number\": " << json_string(r.serial_number) << ",\n";
  if (r.has_resolution)
    out << "  \"resolution_ppi\": {\"horz\": " << num(r.ppi_horz) << ", \"vert\": " << num(r.ppi_vert)
        << "},\n";
  else
    out << "  \"resolution_ppi\": null,\n";
  out << "  \"skew_deg\": {\"horz\": " << num(r.skew_horz) << ", \"vert\": " << num(r.skew_vert)
      << ", \"avg\": " << num(r.skew_avg) << "},\n";
  out << "  \"direction\": " << json_string(r.direction) << ",\n";
  out << "  \"curve\": " << json_string(r.curve) << ",\n";
  out << "  \"spec\": " << (r.spec.empty() ? "null" : json_string(r.spec)) << ",\n";
  out << "  \"quantity\": \"" << quantity(r) << "\",\n";
  out << "  \"frequency_label\": " << json_string(r.frequency_label) << ",\n";
  out << "  \"patches\": [";
  for (size_t i = 0; i < r.patches.size(); i++) {
    const PatchResult& p = r.patches[i];
    // The separator goes before each patch but the first, so none trails the last.
    out << (i ? ",\n" : "\n") << "    {\"target_frequency\": " << num(p.target_frequency);
    // A patch beyond Nyquist has only its target frequency and the flag; the measured keys are
    // left out, not set to null.
    if (p.beyond_nyquist) {
      out << ", \"beyond_nyquist\": true}";
      continue;
    }
    out << ", \"image_frequency\": " << num(p.image_frequency) << ", \"modulation\": "
        << num(p.modulation) << ", \"peak\": " << num(p.peak);
    // Without an average both keys are absent, where the CSV leaves their fields empty.
    if (p.has_average) out << ", \"average\": " << num(p.average) << ", \"std_dev\": " << num(p.std_dev);
    out << ", \"aliased\": " << (p.aliased ? "true" : "false") << ", \"beyond_nyquist\": false}";
  }
  // With no patches the bracket closes on the same line, giving [].
  out << (r.patches.empty() ? "],\n" : "\n  ],\n");
  out << "  \"problems\": [";
  for (size_t i = 0; i < r.problems.size(); i++)
    out << (i ? ", " : "") << json_string(r.problems[i]);
  out << "]\n}\n";
}
