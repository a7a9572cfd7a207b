/*
 * Turns the files a scan's process left behind, together with its wait status, into one
 * ScanOutcome. collect_scan() first sorts out the runs that failed, by the record's error, a
 * signal or an exit without the finished mark, using failure_reason() to draw a message from the
 * console text. What remains goes to outcome_of_run(), which parses the report and joins the
 * record to it row by row. An outcome starts as not measured and is marked measured last, so each
 * early return leaves an error text, which scan_verdict() later gives as the reason.
 */
#include "scan_outcome.h"

#include <sys/wait.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "report/report_parser.h"
#include "report/report_verdict.h"
#include "sine/clipping.h"

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file reads as "" with no error of its own: without a console the message falls back
  // to the exit status, and without a report the check for exactly one report refuses the run.
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool starts_with(const std::string& s, const char* prefix) {
  return s.compare(0, strlen(prefix), prefix) == 0;
}

// Lines of the console that belong to the frame of a run, not to a message.
bool frame_line(const std::string& s) {
  return starts_with(s, "Process another image [y/n]?") ||
         starts_with(s, "         End of Report for ") || s.find_first_not_of('*') == std::string::npos;
}

std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

}  // namespace

std::string failure_reason(const std::string& console) {
  std::vector<std::string> lines;
  std::istringstream in(console);
  for (std::string line; std::getline(in, line);) {
    // Prompts without a line end share their line with what follows them.
    for (const char* prompt : {"Enter run options...or...Press RETURN if none:  ", "Enter printer ppi: ",
                               "Enter image header bytes, pixel width, pixel height:\t"})
      while (starts_with(line, prompt)) line = line.substr(strlen(prompt));
    // The location's messages carry the program's name, which the reason
    // would only repeat.
    if (starts_with(line, "mtf-measure: ")) line = line.substr(strlen("mtf-measure: "));
    // Blank lines are kept as empty strings, since they mark where the last paragraph begins.
    lines.push_back(trimmed(line));
  }
  size_t end = lines.size();
  while (end > 0 && (lines[end - 1].empty() || frame_line(lines[end - 1]))) end--;
  // Goes back to the nearest blank line, but over six lines at most. For the lines "a", "", "b",
  // "c", "" the end is 4 and the beginning 2, which gives "b c".
  size_t begin = end;
  while (begin > 0 && !lines[begin - 1].empty() && end - begin < 6) begin--;
  std::string reason;
  for (size_t i = begin; i < end; i++) reason += (reason.empty() ? "" : " ") + lines[i];
  return reason;
}

ScanVerdict scan_verdict(const ScanOutcome& s) {
  if (!s.measured) return {kErrorVerdict, s.error};
  const Verdict v = verdict_of(s.report);
  return {verdict_word(v.state), v.state == Verdict::kNotChecked ? v.reason : ""};
}

ScanOutcome collect_scan(const ScanJob& job, int wait_status) {
  ScanOutcome out;
  out.job = job;
  // The record's error is looked at before the wait status because it says more: a scan that could
  // not be started ends with status 3, and its reason is in the record.
  out.record = read_scan_record(job.scratch + "/" + kChildRecord);
  if (!out.record.error.empty()) {
    out.error = out.record.error;
    return out;
  }
  const std::string console = read_file(job.scratch + "/" + kChildConsole);
  if (WIFSIGNALED(wait_status)) {
    out.error = "the measuring process was ended by signal " + std::to_string(WTERMSIG(wait_status)) +
                " (" + strsignal(WTERMSIG(wait_status)) + ")";
    return out;
  }
  const int status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  // The good end here is status 1, not 0, and it counts only when the record also says that every
  // stage ran.
  if (status != 1 || !out.record.finished) {
    out.error = failure_reason(console);
    if (out.error.empty()) out.error = "mtf ended with status " + std::to_string(status) + " and no message";
    return out;
  }
  return outcome_of_run(job, read_file(job.scratch + "/" + kChildReport), out.record);
}

ScanOutcome outcome_of_run(const ScanJob& job, const std::string& report_text,
                           const ScanRecord& record) {
  ScanOutcome out;
  out.job = job;
  out.record = record;
  out.report_text = report_text;
  const ParsedReports parsed = parse_reports(out.report_text);
  if (parsed.reports.size() != 1 || !parsed.errors.empty()) {
    out.error = "the report could not be read back" +
                (parsed.errors.empty() ? std::string() : ": " + parsed.errors[0].message);
    // A modulation typed near zero gives peaks past what the parser takes:
    // the likely cause goes with the refusal.
    for (const std::string& line : out.record.problems) out.error += "; " + line;
    return out;
  }
  out.report = parsed.reports[0];
  // A camera report prints neither the resolution nor more than one decimal
  // of the scale; the run's own values let its figures go to pixels.
  if (out.report.camera_scale > 0 && out.record.scale > 0) {
    out.report.ppi_horz = out.record.ppi_horz;
    out.report.ppi_vert = out.record.ppi_vert;
    out.report.camera_scale = out.record.scale;
  }
  out.report.skew_signed = out.record.skew_deg;
  out.report.lossy_compression = out.record.lossy;
  // Row i of one table is taken for row i of the other from here on, in the loop below and in the
  // exports, so a difference in length has to end the scan as not measured.
  if (out.report.patches.size() != out.record.patches.size()) {
    out.error = "the report's sine table and the run's patch table differ in length";
    return out;
  }
  for (size_t i = 0; i < out.report.patches.size(); i++) {
    out.report.patches[i].has_device = out.record.patches[i].device;
    out.report.patches[i].device = out.record.patches[i].device_mtf;
    out.report.patches[i].device_se = out.record.patches[i].device_mtf_se;
    out.report.patches[i].device_note = out.record.patches[i].device_note;
    const PatchJudgement& j = out.record.patches[i];
    out.report.patches[i].clipped_fraction =
        clipped_fraction(j.area_pixels, j.dark_clipped, j.light_clipped);
    const std::string clipped = clipping_problem(out.report.patches[i].target_frequency,
                                                 j.area_pixels, j.dark_clipped, j.light_clipped,
                                                 out.record.top_gray);
    if (!clipped.empty()) out.report.problems.push_back(clipped);
  }
  for (const std::string& line : out.record.problems) out.report.problems.push_back(line);
  out.measured = true;
  return out;
}
