// mtf-report: turns mtf reports ("MTFOUT.txt" or a saved standard output)
// into CSV tables, JSON documents and SVG plots, one set per report.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "base/input_file.h"
#include "report/companion_problems.h"
#include "report/html_index.h"
#include "report/html_page.h"
#include "report/output_file.h"
#include "report/report_export.h"
#include "report/report_limits.h"
#include "report/report_names.h"
#include "report/report_parser.h"
#include "report/report_plot.h"

namespace {

const char kUsage[] =
    "Usage: mtf-report [options] [REPORT_FILE]\n"
    "Reads the reports of mtf from REPORT_FILE (default MTFOUT.txt; - reads standard\n"
    "input) and writes, for every complete report, files named after its image\n"
    "(NAME: the image's file name without folder and extension; a name that\n"
    "repeats gets -2, -3 ... in file order):\n"
    "  NAME.csv            one row per patch (frequencies, modulation, peak and\n"
    "                      average MTF or CTF, standard deviation, aliasing mark,\n"
    "                      beyond-Nyquist flag) with the report's header values\n"
    "  NAME-problems.csv   the problem lines\n"
    "  NAME.json           everything above in one document\n"
    "  NAME.svg            peak (and average) MTF against image frequency, with\n"
    "                      the limits of the specification applied, if any\n"
    "  NAME.html           the report page: verdict, key figures, plot, table,\n"
    "                      tone curve and problems (index.html links the pages\n"
    "                      when there are several)\n"
    "Options:\n"
    "  --last N      only the last N reports of the file\n"
    "  --out DIR     folder of the files written (default: the current folder;\n"
    "                created when missing)\n"
    "  --csv, --json, --svg, --html  write only the chosen forms (default: all)\n"
    "  --help        this text\n"
    "A damaged or unknown report is named with its line on standard error and\n"
    "skipped; the exit status is then 1.\n";

// What the command line chose. All four form flags false means none was named, which parse_options
// turns into all four before it returns.
struct Options {
  std::string input = "MTFOUT.txt";
  std::string folder = ".";
  long last = 0;  // 0: all
  bool csv = false, json = false, svg = false, html = false;
};

// Exit status 2 is kept for a wrong command line; failures while reading or writing give 1.
[[noreturn]] void usage_error(const std::string& why) {
  fprintf(stderr, "mtf-report: %s\n%s", why.c_str(), kUsage);
  exit(2);
}

// Reads the arguments left to right, so a repeated --last or --out takes its last value. A usage
// error ends the program here, so main gets only complete options.
Options parse_options(int argc, char** argv) {
  Options o;
  bool have_input = false;
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    if (a == "--help") {
      fputs(kUsage, stdout);
      exit(0);
    } else if (a == "--last" || a == "--out") {
      if (i + 1 >= argc) usage_error(a + " needs a value");
      // The next argument is taken as the value whatever it looks like: --out --csv names a folder
      // --csv.
      const std::string v = argv[++i];
      if (a == "--out") {
        if (v.empty()) usage_error("--out needs a folder name");
        o.folder = v;
      } else {
        char* end = nullptr;
        o.last = strtol(v.c_str(), &end, 10);
        // *end refuses trailing text such as 3x; an empty value converts to 0 and fails the range
        // test.
        if (!end || *end || o.last < 1) usage_error("--last needs a positive whole number");
      }
    } else if (a == "--csv") {
      o.csv = true;
    } else if (a == "--json") {
      o.json = true;
    } else if (a == "--svg") {
      o.svg = true;
    } else if (a == "--html") {
      o.html = true;
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      // A lone - does not get here; it is the input name for standard input.
      usage_error("unknown option " + a);
    } else {
      // The flag is needed because o.input already holds the default name.
      if (have_input) usage_error("only one report file can be read");
      o.input = a;
      have_input = true;
    }
  }
  if (!o.csv && !o.json && !o.svg && !o.html) o.csv = o.json = o.svg = o.html = true;
  return o;
}

// The text of the report file `name` ("-" for standard input), or false
// with *why set.
bool read_input(const std::string& name, std::string* text, std::string* why) {
  // The text is gathered here first, so *text is set only on success.
  std::ostringstream s;
  if (name == "-") {
    s << std::cin.rdbuf();
  } else {
    if (special_file(name)) {
      *why = "not a regular file";
      return false;
    }
    std::ifstream f(name, std::ios::binary);
    if (!f) {
      *why = strerror(errno);
      return false;
    }
    s << f.rdbuf();
  }
  *text = s.str();
  return true;
}

// Writes one file and reports it: the path on standard output when written, the reason on standard
// error when not. The result lets main go on to the other files and still remember the failure.
bool write_file(const std::string& path, const std::function<void(std::ostream&)>& writer) {
  const std::string why = write_output_file(path, writer);
  if (!why.empty()) {
    fprintf(stderr, "mtf-report: cannot write %s: %s\n", path.c_str(), why.c_str());
    return false;
  }
  printf("%s\n", path.c_str());
  return true;
}

}  // namespace

// Parses the whole input, picks the reports wanted, names them, then writes each report's files
// and last the index. Failing to read the input or make the folder ends it at once; a damaged
// report or a file that cannot be written only turns the exit status to 1.
int main(int argc, char** argv) {
  const Options o = parse_options(argc, argv);
  std::string text;
  std::string why;
  if (!read_input(o.input, &text, &why)) {
    fprintf(stderr, "mtf-report: cannot read %s: %s\n", o.input.c_str(), why.c_str());
    return 1;
  }
  ParsedReports parsed = parse_reports(text);
  const size_t n = parsed.reports.size();
  // Index of the first report wanted: with 5 reports, --last 2 gives 3, while --last 5, --last 9
  // or no --last gives 0.
  const size_t first = (o.last > 0 && (size_t)o.last < n) ? n - o.last : 0;
  const int from_line = first < n ? parsed.reports[first].first_line : 0;
  bool ok = true;
  for (const ReportError& e : parsed.errors) {
    // With --last, errors above the first report kept are neither shown nor counted in the exit
    // status. When no report was parsed, from_line is 0 and nothing is dropped.
    if (o.last > 0 && e.line < from_line) continue;
    fprintf(stderr, "mtf-report: %s:%d: %s\n", o.input.c_str(), e.line, e.message.c_str());
    ok = false;
  }
  if (n == 0 && parsed.errors.empty()) {
    fprintf(stderr, "mtf-report: %s: no mtf report found\n", o.input.c_str());
    return 1;
  }
  // mkdir makes only the last part of the path, so its parent must exist; a folder already there
  // is fine.
  if (mkdir(o.folder.c_str(), 0777) != 0 && errno != EEXIST) {
    fprintf(stderr, "mtf-report: cannot create folder %s: %s\n", o.folder.c_str(), strerror(errno));
    return 1;
  }
  // Only the reports kept are named, so the -2, -3 suffixes count among them and names[i - first]
  // belongs to report i.
  std::vector<std::string> images;
  for (size_t i = first; i < n; i++) images.push_back(parsed.reports[i].image_file);
  const std::vector<std::string> names = names_after_images(images);
  const std::string folder = o.folder == "." ? "" : o.folder + "/";
  std::vector<IndexEntry> index;
  for (size_t i = first; i < n; i++) {
    // A reference, as the index entries keep the address of r. parsed.reports must not grow or
    // move until the index is written.
    Report& r = parsed.reports[i];
    // mtf's report names no data file's modulation; the page and the files do.
    for (const std::string& line : stated_modulation_problems(r)) r.problems.push_back(line);
    const std::string base = folder + names[i - first];
    if (o.csv) {
      // The write runs even when an earlier one failed, since &= evaluates its right side
      // regardless.
      ok &= write_file(base + ".csv", [&](std::ostream& f) { write_patches_csv(r, f); });
      ok &= write_file(base + "-problems.csv", [&](std::ostream& f) { write_problems_csv(r, f); });
    }
    if (o.json) ok &= write_file(base + ".json", [&](std::ostream& f) { write_json(r, f); });
    if (o.svg) {
      const ReportLimits limits = limits_for_report(r);
      ok &= write_file(base + ".svg",
                       [&](std::ostream& f) { write_svg_plot(r, limits.curve, limits.label, f); });
    }
    if (o.html) {
      PageExtras extras;
      extras.no_picture_why =
          "A saved report does not hold the diagnostic image; the page mtf-measure writes shows it.";
      // Matches the condition for index.html below: with HTML chosen, index gets one entry per
      // report kept.
      if (n - first > 1) extras.index_link = "index.html";
      ok &= write_file(base + ".html", [&](std::ostream& f) { write_html_page(r, extras, f); });
      index.push_back({r.image_file, &r, names[i - first] + ".html", ""});
    }
  }
  if (index.size() > 1)
    ok &= write_file(folder + "index.html",
                     [&](std::ostream& f) { write_html_index("mtf reports of " + o.input, index, f); });
  return ok ? 0 : 1;
}
