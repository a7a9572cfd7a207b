// Line-by-line reader of mtf reports. A report runs from its date line to
// its "End of Report" line; inside it the header lines, the sine table and
// the problem section are recognised by their fixed texts.
#include "report/report_parser.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <utility>

namespace {

const char kEndPrefix[] = "         End of Report for ";
const char kImagePrefix[] = "Image input file name = \t";
const char kDataPrefix[] = "Data input file name = \t\t";

bool starts_with(const std::string& s, const char* prefix) {
  return s.compare(0, strlen(prefix), prefix) == 0;
}

std::string rest_after(const std::string& s, const char* prefix) { return s.substr(strlen(prefix)); }

// A report holds only the image's name: a JPEG's ending names its compression.
std::string lossy_by_name(const std::string& image) {
  const size_t dot = image.find_last_of('.');
  std::string ending = dot == std::string::npos ? "" : image.substr(dot + 1);
  for (char& c : ending) c = (char)tolower((unsigned char)c);
  for (const char* jpeg : {"jpg", "jpeg", "jpe", "jfif"})
    if (ending == jpeg) return "JPEG";
  return "";
}

// The date line: 24 characters of local time (or "DATE = ????"), a tab, "v"
// and the version.
bool is_date_line(const std::string& s, std::string* date, std::string* version) {
  const size_t tab = s.find("\tv");
  if (tab == std::string::npos || s.find('\t', tab + 1) != std::string::npos) return false;
  const std::string d = s.substr(0, tab);
  if (d != "DATE = ????") {
    // "Www Mmm dd hh:mm:ss yyyy"
    if (d.size() != 24 || d[3] != ' ' || d[7] != ' ' || d[13] != ':' || d[16] != ':') return false;
  }
  const std::string v = s.substr(tab + 2);
  if (v.empty() || v.find(' ') != std::string::npos) return false;
  *date = d;
  *version = v;
  return true;
}

// Parses a whole token as a number; a trailing '*' (aliasing mark) is
// reported through `marked`.
bool number_token(std::string token, double* value, bool* marked) {
  *marked = false;
  if (!token.empty() && token.back() == '*') {
    *marked = true;
    token.pop_back();
  }
  if (token.empty()) return false;
  char* end = nullptr;
  *value = strtod(token.c_str(), &end);
  return end && *end == '\0';
}

// mtf prints its values with a few decimals, and they stay far within this
// size; a larger one, or inf or nan, is damage to the report, and would
// stretch a plot's axis beyond anything it can show.
const double kLargestValue = 1e6;

bool looks_like_row(const std::string& s) {
  const size_t i = s.find_first_not_of(' ');
  return i != std::string::npos && (isdigit((unsigned char)s[i]) || s[i] == '-' || s[i] == '.');
}

class BlockReader {
 public:
  BlockReader(const std::vector<std::string>& lines, int first, int last)
      : lines_(lines), first_(first), last_(last) {}

  // Fills `report`; returns false with `error` set when the block is damaged.
  bool read(Report* report, ReportError* error);

 private:
  bool fail(int index, const std::string& why) {
    error_->line = index + 1;
    error_->message = why;
    return false;
  }
  // A value of the report that tables and plots can hold: finite, at most
  // kLargestValue in size, and for a frequency or a resolution not negative.
  bool plausible(int index, const std::string& what, double v, bool not_negative = false) {
    if (std::isfinite(v) && std::fabs(v) <= kLargestValue && !(not_negative && v < 0)) return true;
    char text[160];
    snprintf(text, sizeof text, " %g is not a plausible value (a finite number of at most %g in size%s)", v,
             kLargestValue, not_negative ? ", not negative" : "");
    return fail(index, what + text);
  }
  std::string name_lines(int* index, const char* prefix, const std::function<bool(int)>& ends) const;
  bool end_names_image() const;
  bool read_table(int* index);
  bool read_row(int index, bool with_average);
  bool read_density_table(int* index);
  bool read_problems(int* index);
  void mark_out_of_spec();

  const std::vector<std::string>& lines_;
  int first_, last_;  // indices of the date line and the end line
  Report* report_ = nullptr;
  ReportError* error_ = nullptr;
};

bool BlockReader::read(Report* report, ReportError* error) {
  report_ = report;
  error_ = error;
  report->first_line = first_ + 1;
  is_date_line(lines_[first_], &report->date, &report->version);
  bool have_serial = false, have_image = false, have_data = false, have_direction = false,
       have_table = false;
  for (int i = first_ + 1; i < last_; i++) {
    const std::string& s = lines_[i];
    if (starts_with(s, "Target Serial Number is:\t")) {
      report->serial_number = rest_after(s, "Target Serial Number is:\t");
      have_serial = true;
    } else if (starts_with(s, kImagePrefix)) {
      report->image_file =
          name_lines(&i, kImagePrefix, [this](int j) { return starts_with(lines_[j], kDataPrefix); });
      have_image = true;
    } else if (starts_with(s, kDataPrefix)) {
      report->data_file = name_lines(&i, kDataPrefix, [this](int j) {
        return lines_[j].empty() && j + 1 < last_ && starts_with(lines_[j + 1], "Input coordinates of ");
      });
      have_data = true;
    } else if (starts_with(s, "MTF direction = \t")) {
      std::istringstream words(rest_after(s, "MTF direction = \t"));
      words >> report->direction;
      if (report->direction != "Horizontal" && report->direction != "Vertical")
        return fail(i, "unknown measurement direction");
      have_direction = true;
    } else if (starts_with(s, "Input image columns = ")) {
      if (sscanf(s.c_str(), "Input image columns = %d, rows = %d", &report->image_cols,
                 &report->image_rows) != 2)
        return fail(i, "unreadable image size");
    } else if (starts_with(s, "Hdr, Cols, Rows of input image = ")) {
      int header_bytes = 0;
      if (sscanf(s.c_str(), "Hdr, Cols, Rows of input image = %d, %d, %d", &header_bytes,
                 &report->image_cols, &report->image_rows) != 3)
        return fail(i, "unreadable image size");
    } else if (starts_with(s, "Target-to-image scale: ")) {
      if (sscanf(s.c_str(), "Target-to-image scale: %lf", &report->camera_scale) != 1)
        return fail(i, "unreadable target-to-image scale");
      if (!plausible(i, "target-to-image scale", report->camera_scale, true)) return false;
    } else if (starts_with(s, "Printer resolution (pixels per inch):")) {
      report->printer = true;
    } else if (starts_with(s, "Density   Tgt     Tgt       Meas.     ")) {
      if (!read_density_table(&i)) return false;
    } else if (starts_with(s, "Scanner resolution (pixels per inch):")) {
      if (sscanf(s.c_str(), "Scanner resolution (pixels per inch):\tHORZ = %lf\tVERT = %lf",
                 &report->ppi_horz, &report->ppi_vert) != 2)
        return fail(i, "unreadable scanner resolution");
      if (!plausible(i, "scanner resolution HORZ", report->ppi_horz, true) ||
          !plausible(i, "scanner resolution VERT", report->ppi_vert, true))
        return false;
      report->has_resolution = true;
    } else if (starts_with(s, "Target Skew Angle:")) {
      if (sscanf(s.c_str(), "Target Skew Angle:  HORZ = %lf  VERT = %lf   |avg.skew| = %lf",
                 &report->skew_horz, &report->skew_vert, &report->skew_avg) != 3)
        return fail(i, "unreadable skew angles");
      if (!plausible(i, "skew angle HORZ", report->skew_horz) ||
          !plausible(i, "skew angle VERT", report->skew_vert) ||
          !plausible(i, "average skew angle", report->skew_avg))
        return false;
      report->skew_signed = std::copysign(report->skew_avg, report->skew_horz + report->skew_vert);
    } else if (starts_with(s, "ImgGray-to-TgtReflect curve used: ")) {
      report->curve = rest_after(s, "ImgGray-to-TgtReflect curve used: ");
    } else if (starts_with(s, "Tgt Freq.   ")) {
      if (have_table) return fail(i, "a second sine table in one report");
      if (!read_table(&i)) return false;
      have_table = true;
    } else if (s.find("spec check applied.") != std::string::npos) {
      if (!read_problems(&i)) return false;
    }
  }
  if (!have_serial || !have_image || !have_data || !have_direction)
    return fail(first_, "report header is incomplete (serial number, file names or direction missing)");
  if (!have_table) return fail(first_, "report has no sine table");
  if (!end_names_image())
    return fail(last_, "the end of the report names another image than its header: the line breaks "
                       "in the image name cannot be told apart from the report's lines");
  mark_out_of_spec();
  report->lossy_compression = lossy_by_name(report->image_file);
  return true;
}

// mtf prints a file name as it was given, line breaks and all, so a name
// runs on over the lines that follow up to the one `ends` accepts (the next
// line mtf itself prints). With no such line the name is its first line.
std::string BlockReader::name_lines(int* index, const char* prefix,
                                    const std::function<bool(int)>& ends) const {
  std::string name = rest_after(lines_[*index], prefix);
  for (int j = *index + 1; j < last_; j++) {
    if (!ends(j)) continue;
    for (int k = *index + 1; k < j; k++) name += "\n" + lines_[k];
    *index = j - 1;
    break;
  }
  return name;
}

// The report's end repeats the image name, "End of Report for NAME" and then
// the rule of asterisks; read against the header's name, it shows whether
// the name's line breaks were told apart from the report's own lines.
bool BlockReader::end_names_image() const {
  std::vector<std::string> parts(1);
  for (char c : report_->image_file) {
    if (c == '\n')
      parts.emplace_back();
    else
      parts.back() += c;
  }
  parts[0] = kEndPrefix + parts[0];
  const size_t end = last_;
  for (size_t k = 0; k < parts.size(); k++)
    if (end + k >= lines_.size() || lines_[end + k] != parts[k]) return false;
  const size_t rule = end + parts.size();
  return rule >= lines_.size() || lines_[rule] == std::string(80, '*');
}

// Heading, column heading, then one row per density point: the label in
// the first 9 columns, six numbers after it.
bool BlockReader::read_density_table(int* index) {
  if (!report_->densities.empty()) return fail(*index, "a second density table in one report");
  std::istringstream heading(lines_[*index].substr(strlen("Density   Tgt     Tgt       Meas.     ")));
  heading >> report_->fitted_heading;
  if (*index + 1 >= last_ || !starts_with(lines_[*index + 1], "Patch   Density   Reflect   ImgGray"))
    return fail(*index + 1, "density table heading is cut short");
  int i = *index + 2;
  for (; i < last_ && lines_[i].size() > 9 && !starts_with(lines_[i], "ImgGray-to-TgtReflect"); i++) {
    const std::string& s = lines_[i];
    DensityPoint d;
    d.label = s.substr(0, 9);
    d.label.erase(d.label.find_last_not_of(' ') + 1);
    double error = 0;
    char extra = 0;
    if (sscanf(s.c_str() + 9, "%lf%lf%lf%lf%lf%lf %c", &d.density, &d.reflectance, &d.measured,
               &d.fitted, &d.regression, &error, &extra) != 6)
      return fail(i, "unreadable density table row");
    const std::pair<const char*, double> values[] = {
        {"target density", d.density}, {"target reflectance", d.reflectance},
        {"measured gray", d.measured}, {"fitted gray", d.fitted},
        {"regression gray", d.regression}, {"regression error", error}};
    for (const auto& v : values)
      if (!plausible(i, "density patch " + d.label + ": " + v.first, v.second)) return false;
    report_->densities.push_back(d);
  }
  *index = i - 1;
  return true;
}

// A patch is out of specification when a problem line names its image
// frequency as printed in the table.
void BlockReader::mark_out_of_spec() {
  for (const std::string& line : report_->problems) {
    char quantity[4];
    double f = 0;
    if (sscanf(line.c_str(), "Computed %3s at %lf cy/mm is outside spec** range", quantity, &f) != 2)
      continue;
    char wanted[32];
    snprintf(wanted, sizeof wanted, "%.3f", f);
    for (PatchResult& p : report_->patches) {
      char have[32];
      snprintf(have, sizeof have, "%.3f", p.image_frequency);
      if (!p.beyond_nyquist && strcmp(have, wanted) == 0) p.out_of_spec = true;
    }
  }
}

bool BlockReader::read_table(int* index) {
  const std::string& head = lines_[*index];
  std::istringstream words(head.substr(strlen("Tgt Freq.   ")));
  words >> report_->frequency_label;
  const size_t peak = head.find("peak ");
  if (peak == std::string::npos) return fail(*index, "sine table heading without a peak column");
  const std::string quantity = head.substr(peak + 5, 3);
  if (quantity != "MTF" && quantity != "CTF") return fail(*index, "sine table of an unknown quantity");
  report_->bar_target = quantity == "CTF";
  const bool with_average = head.find("avg ") != std::string::npos;
  if (*index + 1 >= last_ || !starts_with(lines_[*index + 1], "cy/mm       Freq.         Mod"))
    return fail(*index + 1, "sine table heading is cut short");
  int i = *index + 2;
  for (; i < last_ && looks_like_row(lines_[i]); i++)
    if (!read_row(i, with_average)) return false;
  *index = i - 1;
  return true;
}

bool BlockReader::read_row(int index, bool with_average) {
  const std::string& s = lines_[index];
  PatchResult p;
  p.line = index + 1;
  p.has_average = with_average;
  const std::string patch = "patch " + std::to_string(report_->patches.size() + 1) + " of the sine table: ";
  bool marked = false;
  if (s.find("Sampled Beyond Nyquist Frequency") != std::string::npos) {
    std::istringstream words(s);
    std::string first;
    words >> first;
    if (!number_token(first, &p.target_frequency, &marked)) return fail(index, "unreadable frequency");
    if (!plausible(index, patch + "target frequency", p.target_frequency, true)) return false;
    p.beyond_nyquist = true;
    report_->patches.push_back(p);
    return true;
  }
  std::istringstream words(s);
  std::vector<std::string> tokens;
  for (std::string t; words >> t;) tokens.push_back(t);
  const size_t want = with_average ? 6 : 4;
  if (tokens.size() != want) return fail(index, "sine table row has the wrong number of columns");
  double* fields[6] = {&p.target_frequency, &p.image_frequency, &p.modulation, &p.peak, &p.average,
                       &p.std_dev};
  const std::string q = report_->bar_target ? "CTF" : "MTF";
  const std::string names[6] = {"target frequency", "image frequency", "target modulation",
                                "peak " + q, "average " + q, "standard deviation"};
  for (size_t k = 0; k < want; k++) {
    if (!number_token(tokens[k], fields[k], &marked)) return fail(index, "unreadable sine table value");
    if (!plausible(index, patch + names[k], *fields[k], k < 2)) return false;
    if (marked) p.aliased = true;
  }
  report_->patches.push_back(p);
  return true;
}

// mtf writes a long problem over several lines: a line that goes on the one
// above it starts with a space, an opening bracket or a small letter, or
// follows a line ending in a colon ("Target data file:"). A blank line ends
// a problem; a line starting with a capital or '*', or with a word ending in
// a colon ("caution:"), begins the next.
bool continues_problem(const std::string& above, const std::string& line) {
  const std::string first_word = line.substr(0, line.find(' '));
  if (!first_word.empty() && first_word.back() == ':') return false;
  const unsigned char first = (unsigned char)line[0];
  return above.back() == ':' || isspace(first) || first == '(' || islower(first);
}

// The problem section: an optional "PROBLEM REPORT" heading, the line naming
// the spec check, then either "No problems encountered." or the problem lines
// up to the verbose output or the end of the report, each problem's lines
// joined into one.
bool BlockReader::read_problems(int* index) {
  const std::string& s = lines_[*index];
  const size_t at = s.find(" spec check applied.");
  const std::string spec = s.substr(0, at);
  report_->spec = spec == "No" ? "" : spec;
  std::vector<std::string>& problems = report_->problems;
  bool after_blank = true;
  int i = *index + 1;
  for (; i < last_; i++) {
    const std::string& line = lines_[i];
    if (starts_with(line, "EXTENDED output printed") || starts_with(line, "\tSINE PATCHES:") ||
        starts_with(line, "\tDENSITY PATCHES:"))
      break;
    const bool blank = line.find_first_not_of(" \t") == std::string::npos;
    if (blank || line == "No problems encountered.") {
      after_blank = true;
      continue;
    }
    if (!after_blank && !problems.empty() && continues_problem(problems.back(), line))
      problems.back() += " " + line.substr(line.find_first_not_of(" \t"));
    else
      problems.push_back(line);
    after_blank = false;
  }
  *index = i - 1;
  return true;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

ParsedReports parse_reports(const std::string& text) {
  ParsedReports out;
  const std::vector<std::string> lines = split_lines(text);
  int start = -1;
  std::string date, version;
  for (int i = 0; i < (int)lines.size(); i++) {
    if (is_date_line(lines[i], &date, &version)) {
      if (start >= 0)
        out.errors.push_back({start + 1, "report is cut short: no end-of-report line before the next report"});
      start = i;
    } else if (starts_with(lines[i], kEndPrefix)) {
      if (start < 0) {
        out.errors.push_back({i + 1, "end of a run that stopped before its report header (its messages are on the lines above)"});
        continue;
      }
      Report report;
      ReportError error;
      if (BlockReader(lines, start, i).read(&report, &error))
        out.reports.push_back(report);
      else
        out.errors.push_back(error);
      start = -1;
    }
  }
  if (start >= 0) out.errors.push_back({start + 1, "report is cut short: no end-of-report line"});
  return out;
}
