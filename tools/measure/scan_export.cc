// Values absent from a scan (a scan not measured, a patch beyond Nyquist, a
// limit where no spec applies) are null in JSON and empty in CSV; the peak
// columns of the summary follow the union of the target frequencies.
#include "scan_export.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>

#include "report/companion_problems.h"
#include "report/html_index.h"
#include "report/html_page.h"
#include "report/output_file.h"
#include "report/report_format.h"
#include "report/report_limits.h"
#include "report/report_plot.h"
#include "report/report_verdict.h"
#include "sine/clipping.h"

namespace {

// The batch's own files: the summary in two forms, and the index.
const char* const kBatchFiles[] = {"summary.csv", "summary.json", "index.html"};
// What a scan's files add to its name.
const char kJson[] = ".json", kReportText[] = ".report.txt", kCsv[] = ".csv", kSvg[] = ".svg",
           kPage[] = ".html", kBox[] = "_box.tif";

// One value as JSON and as a CSV field; "null" and "" when absent.
struct Value {
  std::string json = "null", csv;
};

// One text serves both forms, so JSON and CSV show a figure with the same digits. A caller with
// nothing to show uses Value() instead, which is absent in both.
Value number(double v) {
  Value out;
  out.json = out.csv = number_text(v);
  return out;
}

// JSON and CSV quote by different rules, so both forms are made here from the raw string, and
// later code joins them without further escaping.
Value text(const std::string& s) { return {json_string(s), csv_field(s)}; }

Value flag(bool b) {
  Value out;
  out.json = out.csv = b ? "true" : "false";
  return out;
}

using Fields = std::vector<std::pair<std::string, Value>>;

// An image frequency in another unit: `factor` of it per cycle/mm, absent
// where the factor is unknown (0).
Value scaled(double frequency, double factor) {
  // With a factor of 0.02 cycles per pixel, 5 cycles/mm comes out as 0.1. A factor of 0 must not
  // be multiplied in, as the result would read as a real frequency of 0.
  return factor > 0 ? number(frequency * factor) : Value();
}

// `checked`: the scan's verdict is pass or fail, so that no patch of a scan
// not checked reads as passing.
Fields patch_fields(const PatchResult& p, const PatchJudgement& j, const KeyFigures& k, bool checked) {
  // These two flags withhold the figures and limits of a patch beyond Nyquist, which still shows
  // its target frequency and its flags. The number and order of the fields never depend on the
  // values, because write_csv() takes its heading from a default patch and prints the rows by
  // position.
  const bool measured = !p.beyond_nyquist;
  const bool judged = measured && j.judged;
  const double f = p.image_frequency;
  // A negative clipped fraction means that there is none to show, so both clipping fields are then
  // absent. The pass field needs `checked` as well as `judged`: a patch within its limits in a
  // scan that was not checked shows the limits but a null pass.
  return {{"frequency_cy_mm", number(p.target_frequency)},
          {"image_frequency_cy_mm", measured ? number(f) : Value()},
          {"image_frequency_cy_px", measured ? scaled(f, k.cycles_per_pixel) : Value()},
          {"image_frequency_lw_ph", measured ? scaled(f, k.line_widths_per_height) : Value()},
          {"target_modulation", measured ? number(p.modulation) : Value()},
          {"peak", measured ? number(p.peak) : Value()},
          {"average", measured && p.has_average ? number(p.average) : Value()},
          {"std_dev", measured && p.has_average ? number(p.std_dev) : Value()},
          {"aliased", flag(p.aliased)},
          {"beyond_nyquist", flag(p.beyond_nyquist)},
          {"clipped_fraction", p.clipped_fraction >= 0 ? number(p.clipped_fraction) : Value()},
          {"clipped", p.clipped_fraction >= 0 ? flag(is_clipped(p.clipped_fraction)) : Value()},
          {"lower_limit", judged ? number(j.low) : Value()},
          {"upper_limit", judged ? number(j.high) : Value()},
          {"pass", judged && checked ? flag(j.pass) : Value()},
          {"device_mtf", j.device ? number(j.device_mtf) : Value()},
          {"device_mtf_se", j.device ? number(j.device_mtf_se) : Value()},
          {"device_mtf_note", j.device || j.device_note.empty() ? Value() : text(j.device_note)}};
}

// Where the device MTF of the fitted patches first falls to `level`.
Crossing device_crossing(const ScanOutcome& s, double level) {
  std::vector<std::pair<double, double>> points;  // image frequency, device MTF
  // Both lengths bound the loop because write_json() calls this for scans not measured too, and a
  // scan refused because its two tables differ in length still carries both of them.
  for (size_t i = 0; i < s.report.patches.size() && i < s.record.patches.size(); i++)
    if (s.record.patches[i].device)
      points.push_back({s.report.patches[i].image_frequency, s.record.patches[i].device_mtf});
  // Pairs compare by their first member, so crossing() gets the points in rising image frequency
  // whatever the order of the table; equal frequencies go by MTF.
  std::sort(points.begin(), points.end());
  return crossing(points, level);
}

// A crossing as NAME_cy_mm, NAME_cy_px and NAME_lw_ph; all absent unless it
// lies between two patches (or on the first).
Fields crossing_fields(const std::string& name, const Crossing& c, const KeyFigures& k) {
  // The three names are returned in every state, so the JSON keeps the same keys when there is no
  // crossing to give. The name "mtf50" yields mtf50_cy_mm, mtf50_cy_px and mtf50_lw_ph.
  const bool at = c.state == Crossing::kAt;
  return {{name + "_cy_mm", at ? number(c.frequency) : Value()},
          {name + "_cy_px", at ? scaled(c.frequency, k.cycles_per_pixel) : Value()},
          {name + "_lw_ph", at ? scaled(c.frequency, k.line_widths_per_height) : Value()}};
}

Value spec_name(const ScanOutcome& s) {
  // A report whose spec is "PIV" gives piv and any other non-empty spec gives appendix-f, so a
  // further spec would need a case of its own here.
  if (!s.measured || s.report.spec.empty()) return Value();
  return text(s.report.spec == "PIV" ? "piv" : "appendix-f");
}

// The header values every scan has, measured or not.
Fields scan_fields(const ScanOutcome& s) {
  const Report& r = s.report;
  const bool resolution = s.measured && r.has_resolution;
  const ScanVerdict verdict = scan_verdict(s);
  // A field without a value stays in the list as absent and must not be left out: write_summary()
  // takes its CSV heading from a default ScanOutcome and matches the columns by position. The skew
  // arrives unrounded and is cut to four decimals here, 0.123456 becoming 0.1235.
  return {{"scan", text(s.job.name)},
              {"image", text(s.job.image)},
              {"datafile", text(s.job.data_file)},
              {"status", text(s.measured ? "measured" : "error")},
              {"error", s.measured ? Value() : text(s.error)},
              {"verdict", text(verdict.word)},
              {"verdict_reason", verdict.reason.empty() ? Value() : text(verdict.reason)},
              {"spec", spec_name(s)},
              {"ppi_h", resolution ? number(r.ppi_horz) : Value()},
              {"ppi_v", resolution ? number(r.ppi_vert) : Value()},
              {"skew_deg", s.measured ? number(std::round(r.skew_signed * 1e4) / 1e4) : Value()},
              {"curve", s.measured && !r.curve.empty() ? text(r.curve) : Value()},
              {"lossy_compression", s.measured && !r.lossy_compression.empty() ? text(r.lossy_compression) : Value()}};
}

std::string json_object(const Fields& fields) {
  // The values are JSON text already, so only the names are quoted here. The result ends in the
  // object's closing brace, which write_summary() takes off to add the peaks.
  std::string out = "{";
  for (size_t i = 0; i < fields.size(); i++)
    out += (i ? ", " : "") + json_string(fields[i].first) + ": " + fields[i].second.json;
  return out + "}";
}

// The run holds the corners it used as floats: their seven significant
// digits give back the digits they were given or located with.
std::string corner_text(double v) {
  // A corner given as 123.4 and held as a float becomes about 123.4000015 as a double; seven
  // digits print 123.4 again. Sign, point and exponent included, the text stays well within the 40
  // bytes.
  char buf[40];
  snprintf(buf, sizeof buf, "%.7g", v);
  return buf;
}

std::string corners_json(const ScanRecord& r) {
  if (!r.have_corners) return "null";
  const char* names[3] = {"ul", "ur", "ll"};
  std::string out = "{";
  // The corners lie as pairs of x and y: i = 1 takes elements 2 and 3, the x and y of "ur".
  for (int i = 0; i < 3; i++)
    out += std::string(i ? ", " : "") + "\"" + names[i] + "\": [" + corner_text(r.corners[2 * i]) +
           ", " + corner_text(r.corners[2 * i + 1]) + "]";
  return out + "}";
}

// Whether the scan's verdict is pass or fail.
bool checked(const ScanOutcome& s) {
  // The test goes by the same word the outputs show, so a scan that was not measured and one that
  // was not checked both give false.
  const std::string word = scan_verdict(s).word;
  return word == verdict_word(Verdict::kPass) || word == verdict_word(Verdict::kFail);
}

void write_json(const ScanOutcome& s, std::ostream& out) {
  const ScanRecord& rec = s.record;
  // Each key is written whether or not the scan was measured, with null or an empty list where
  // there is nothing to tell, so a reader finds one shape. The lines before the problems can all
  // end in a comma because the problems always follow.
  out << "{\n";
  for (const auto& field : scan_fields(s)) out << "  " << json_string(field.first) << ": " << field.second.json << ",\n";
  out << "  \"corners\": " << corners_json(rec) << ",\n";
  out << "  \"located\": " << (rec.located ? "true" : "false") << ",\n";
  out << "  \"direction\": " << (rec.have_corners ? json_string(std::string(1, rec.direction)) : "null") << ",\n";
  out << "  \"rotation\": " << (rec.rotation.empty() ? "null" : rec.rotation) << ",\n";
  out << "  \"serial_number\": " << (s.measured ? json_string(s.report.serial_number) : "null") << ",\n";
  out << "  \"date\": " << (s.measured ? json_string(s.report.date) : "null") << ",\n";
  out << "  \"quantity\": " << (s.measured ? (s.report.bar_target ? "\"CTF\"" : "\"MTF\"") : "null") << ",\n";
  // The figures are worked out even for a scan not measured, from whatever its report holds; the
  // test of s.measured where they are printed turns them into null.
  const KeyFigures k = key_figures(s.report);
  for (const Fields& figure :
       {crossing_fields("mtf50", k.mtf50, k), crossing_fields("mtf10", k.mtf10, k),
        crossing_fields("device_mtf50", device_crossing(s, 0.5), k),
        crossing_fields("device_mtf10", device_crossing(s, 0.1), k)})
    for (const auto& field : figure)
      out << "  " << json_string(field.first) << ": " << (s.measured ? field.second.json : "null")
          << ",\n";
  out << "  \"patches\": [";
  // Using the report's index on the record's table relies on s.measured: outcome_of_run() sets it
  // only after finding both tables equally long.
  for (size_t i = 0; s.measured && i < s.report.patches.size(); i++)
    out << (i ? ",\n    " : "\n    ")
        << json_object(patch_fields(s.report.patches[i], rec.patches[i], k, checked(s)));
  out << (s.measured && !s.report.patches.empty() ? "\n  ],\n" : "],\n");
  out << "  \"problems\": [";
  // The companion problems are derived from the report and follow its own list. They are added to
  // a copy, as the outcome is const and serves the other files too.
  std::vector<std::string> problems = s.report.problems;
  for (const std::string& line : companion_problems(s.report)) problems.push_back(line);
  for (size_t i = 0; s.measured && i < problems.size(); i++)
    out << (i ? ", " : "") << json_string(problems[i]);
  out << "]\n}\n";
}

void write_csv(const ScanOutcome& s, std::ostream& out) {
  const KeyFigures k = key_figures(s.report);
  // Only the names of this row are used, so the default patch, `k` and the false have no effect on
  // the heading, and a report without patches still gets one.
  const Fields heading = patch_fields(PatchResult(), PatchJudgement(), k, false);
  for (size_t i = 0; i < heading.size(); i++) out << (i ? "," : "") << heading[i].first;
  out << "\n";
  // The caller must have checked that the scan was measured, since each patch of the report needs
  // its row in the record's table.
  for (size_t p = 0; p < s.report.patches.size(); p++) {
    const Fields row = patch_fields(s.report.patches[p], s.record.patches[p], k, checked(s));
    for (size_t i = 0; i < row.size(); i++) out << (i ? "," : "") << row[i].second.csv;
    out << "\n";
  }
}

bool write_file(const std::string& path, const std::function<void(std::ostream&)>& writer) {
  // An empty reason means that the file was written. A failure is told on standard error here, so
  // the callers only have to pass the result on.
  const std::string why = write_output_file(path, writer);
  if (!why.empty()) fprintf(stderr, "mtf-measure: cannot write %s: %s\n", path.c_str(), why.c_str());
  return why.empty();
}

// The picture the scan's process made for the page, "" when there is none.
std::string read_picture(const ScanJob& job) {
  // Binary mode keeps the PNG bytes as they are. A file that cannot be opened leaves the stream
  // failed, which the return turns into "".
  std::ifstream f(job.scratch + "/" + kChildPicture, std::ios::binary);
  std::ostringstream bytes;
  bytes << f.rdbuf();
  return f ? bytes.str() : "";
}

void write_page(const ScanOutcome& s, std::ostream& out) {
  PageExtras extras;
  extras.diagnostic_png = read_picture(s.job);
  extras.no_picture_why = "The run left no picture of where it measured.";
  // A bare file name is enough because the page and the index lie in the same folder.
  extras.index_link = "index.html";
  write_html_page(s.report, extras, out);
}

}  // namespace

bool write_scan_files(const ScanOutcome& s, const std::string& dir, bool html) {
  const std::string base = dir + "/" + s.job.name;
  // A file that fails does not stop the others: `ok &=` still makes each call, where `ok = ok &&`
  // would skip it after the first failure.
  bool ok = write_file(base + kJson, [&](std::ostream& f) { write_json(s, f); });
  if (!s.measured) return ok;
  ok &= write_file(base + kReportText, [&](std::ostream& f) { f << s.report_text; });
  ok &= write_file(base + kCsv, [&](std::ostream& f) { write_csv(s, f); });
  const ReportLimits limits = limits_for_report(s.report);
  ok &= write_file(base + kSvg,
                   [&](std::ostream& f) { write_svg_plot(s.report, limits.curve, limits.label, f); });
  if (html) ok &= write_file(base + kPage, [&](std::ostream& f) { write_page(s, f); });
  // The page, written without it, says it has none; the batch is not whole.
  if (html && !s.record.picture_error.empty()) {
    fprintf(stderr, "mtf-measure: cannot write the picture of %s: %s\n", (base + kPage).c_str(),
            s.record.picture_error.c_str());
    ok = false;
  }
  if (!s.record.diagnostic_image.empty()) {
    // rename() works only within one file system, so the scratch folder has to be on the same one
    // as `dir`; otherwise the move is reported as failed. An image already there under the new
    // name is replaced.
    const std::string from = s.job.scratch + "/" + s.record.diagnostic_image;
    const std::string to = base + kBox;
    if (rename(from.c_str(), to.c_str()) != 0) {
      fprintf(stderr, "mtf-measure: cannot move the diagnostic image to %s: %s\n", to.c_str(), strerror(errno));
      ok = false;
    }
  }
  return ok;
}

std::vector<std::string> scan_file_names(const std::string& name, bool html, bool box) {
  // This list has to agree with what write_scan_files() creates. With the page and the image, "a"
  // gives a.json, a.report.txt, a.csv, a.svg, a.html and a_box.tif.
  std::vector<std::string> names;
  for (const char* suffix : {kJson, kReportText, kCsv, kSvg}) names.push_back(name + suffix);
  if (html) names.push_back(name + kPage);
  if (box) names.push_back(name + kBox);
  return names;
}

std::vector<std::string> batch_file_names(bool html) {
  // The index must stay last in kBatchFiles: without `html` the range ends one element early,
  // which leaves the two summaries.
  return std::vector<std::string>(std::begin(kBatchFiles), std::end(kBatchFiles) - (html ? 0 : 1));
}

std::vector<std::string> output_paths(const std::string& dir, const std::vector<std::string>& names,
                                      bool html, bool box) {
  std::vector<std::string> paths;
  // The index is listed whatever `html` says. Two scans with pages and no diagnostic images give 3
  // + 2 * 5 = 13 paths.
  for (const std::string& file : batch_file_names(true)) paths.push_back(dir + "/" + file);
  for (const std::string& name : names)
    for (const std::string& file : scan_file_names(name, html, box)) paths.push_back(dir + "/" + file);
  return paths;
}

void remove_batch_files(const std::string& dir) {
  // The result of unlink() is not looked at, so a file that does not exist is no error.
  for (const char* name : kBatchFiles) unlink((dir + "/" + name).c_str());
}

bool write_summary(const std::vector<ScanOutcome>& scans, const std::string& dir) {
  // The set holds each frequency once, in rising order, and so fixes the columns of both
  // summaries. Scans with patches at 1, 2, 3 and at 2, 4 share four columns, and the second has no
  // peak at 1 and 3. The test of `measured` matters because a refused scan may still hold a parsed
  // table.
  std::set<double> frequencies;
  for (const ScanOutcome& s : scans)
    for (const PatchResult& p : s.report.patches)
      if (s.measured) frequencies.insert(p.target_frequency);
  // The peak of each scan at every frequency of the batch; absent ones null.
  auto peaks = [&](const ScanOutcome& s) {
    std::vector<Value> v(frequencies.size());
    for (const PatchResult& p : s.report.patches) {
      if (!s.measured || p.beyond_nyquist) continue;
      // The column is the rank of the frequency in the set. The lookup cannot miss, because the
      // frequencies of all measured scans were inserted above and the others are skipped; a miss
      // would index past the end of `v`.
      v[std::distance(frequencies.begin(), frequencies.find(p.target_frequency))] = number(p.peak);
    }
    return v;
  };
  bool ok = write_file(dir + "/" + kBatchFiles[0], [&](std::ostream& f) {
    const Fields heading = scan_fields(ScanOutcome());
    for (size_t i = 0; i < heading.size(); i++) f << (i ? "," : "") << heading[i].first;
    for (double freq : frequencies) f << ",peak_" << number_text(freq);
    f << "\n";
    for (const ScanOutcome& s : scans) {
      const Fields row = scan_fields(s);
      for (size_t i = 0; i < row.size(); i++) f << (i ? "," : "") << row[i].second.csv;
      for (const Value& v : peaks(s)) f << "," << v.csv;
      f << "\n";
    }
  });
  ok &= write_file(dir + "/" + kBatchFiles[1], [&](std::ostream& f) {
    f << "{\"scans\": [";
    for (size_t k = 0; k < scans.size(); k++) {
      const ScanOutcome& s = scans[k];
      std::string row = json_object(scan_fields(s));
      // Taking off the closing brace reopens the object so that the peaks become its last member;
      // the "]}" written after the row closes both the list and the object.
      row.pop_back();
      row += ", \"peaks\": [";
      const std::vector<Value> v = peaks(s);
      size_t i = 0;
      for (double freq : frequencies) {
        row += std::string(i ? ", " : "") + "{\"frequency_cy_mm\": " + number_text(freq) +
               ", \"peak\": " + v[i].json + "}";
        i++;
      }
      f << (k ? ",\n  " : "\n  ") << row << "]}";
    }
    f << (scans.empty() ? "]}\n" : "\n]}\n");
  });
  return ok;
}

bool write_batch_index(const std::vector<ScanOutcome>& scans, const std::string& dir) {
  std::vector<IndexEntry> entries;
  for (const ScanOutcome& s : scans) {
    // A scan kept from a batch run without pages has none to lead to.
    const std::string page = s.job.name + kPage;
    struct stat st;
    // The page is looked for on disk, so write_scan_files() has to run before this for a new page
    // to be linked.
    const bool has_page = s.measured && stat((dir + "/" + page).c_str(), &st) == 0 && S_ISREG(st.st_mode);
    // The entry points at the report inside `scans`, so the loop has to go by reference: the
    // report of a copy would be gone by the time the index is written.
    entries.push_back({s.job.image, s.measured ? &s.report : nullptr, has_page ? page : "", s.error});
  }
  return write_file(dir + "/" + kBatchFiles[2],
                    [&](std::ostream& f) { write_html_index("mtf-measure results", entries, f); });
}
