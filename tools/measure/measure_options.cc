// Command-line flags of mtf-measure. Each long flag stands for one of mtf's
// option letters (and its answer where the letter asks a question), so the
// flags and --options can be mixed; the letters keep their order, which
// matters where one letter undoes another (g after j or k drops the spec).
#include "measure_options.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/mtfexit.h"
#include "base/version.h"

namespace {

// The ranges and defaults in this text are typed by hand: the checks in parse_measure_options and
// the initial values of MeasureOptions have to change together with it.
const char kUsage[] =
    "Usage: mtf-measure [OPTIONS] SCAN|FOLDER...\n"
    "Measures every SCAN (TIFF, PGM, raw, PNG or JPEG), and every TIFF, PGM, PNG and\n"
    "JPEG file in each FOLDER (told by content), as mtf does, each in its own\n"
    "process (a colour pixel counts as the Rec. 709 luminance of its stored values), and\n"
    "writes per scan NAME.report.txt, NAME.json, NAME.csv, NAME.svg and the report page\n"
    "NAME.html, and for the batch summary.csv, summary.json and index.html, into the\n"
    "output folder.\n"
    "Inputs:\n"
    "  -r, --recursive         the sub-folders of each FOLDER too\n"
    "  --data FILE             target data file of every scan (default: NAME.txt\n"
    "                          beside NAME.tif, NAME.pgm, NAME.png or NAME.jpg)\n"
    "  --corners XUL,YUL,XUR,YUR,XLL,YLL\n"
    "                          the three corner points of every scan, as mtf takes\n"
    "                          them (default: the target is located in each scan)\n"
    "  --direction H|V         measurement direction (with --corners)\n"
    "  --rotation N            bar target rotation 0, 9, -9 or 1 (with --corners)\n"
    "  --raw COLS,ROWS,HEADER  geometry of raw 8-bit scans\n"
    "Measurement (mtf's option letter in brackets):\n"
    "  --options LETTERS       mtf's run option letters as they are (abcdefgjkp)\n"
    "  --average               average MTF beside the peak MTF [a]\n"
    "  --refine-corners        refine the corner points automatically [b]\n"
    "  --curve N               gray-to-reflectance curve 5 to 9, 0 automatic [c]\n"
    "  --diagnostic-image      write NAME_box.tif, where the program measured [d]\n"
    "  --verbose               verbose statistics in the report [e]\n"
    "  --reverse-polarity      invert the image values [f]\n"
    "  --camera FL,DISTANCE    digital camera: lens focal length (mm) and target\n"
    "  --camera SCALE          distance (inches), or the target-to-image scale [g]\n"
    "  --spec piv|appendix-f   judge the results against the PIV [j] or the\n"
    "                          Appendix F [k] specification\n"
    "  --printer PPI           printer assessment at PPI pixels per inch [p]\n"
    "Batch:\n"
    "  -j N, --jobs N          scans measured at once (default: the processors)\n"
    "  --timeout SECONDS       time one scan may take; a scan still running then is\n"
    "                          ended and counted an error (default 600, 0: no limit)\n"
    "  --max-pixels N          largest scan read, in pixels (default 536870912)\n"
    "  --memory-limit SIZE     address space one scan's process may add, in MiB\n"
    "                          (512M) or GiB (16G); past it the scan is an error\n"
    "                          (default 16G, 0: no limit)\n"
    "  --out DIR               output folder (default ./mtf-results); a batch into it\n"
    "                          removes the files the earlier batches wrote there\n"
    "  --keep                  keep the earlier batches' scans instead, and list them\n"
    "                          with this batch's in the summary and index\n"
    "  --html, --no-html       write the report pages NAME.html (with the picture of\n"
    "                          where it measured) and index.html, or not (default:\n"
    "                          write them)\n"
    "  --help, --version\n"
    "  --                      end of the options: every word after it is a SCAN\n"
    "Exit status: 0 every scan measured (and passed the spec), 1 every scan measured\n"
    "but some failed the spec, 2 some scan could not be measured or a wrong command\n"
    "line.\n";

// Throws instead of exiting, so main returns the status 2. As it does not return, the code after a
// failed check can rely on the check having held.
[[noreturn]] void usage_error(const std::string& why) {
  fprintf(stderr, "mtf-measure: %s\nTry 'mtf-measure --help'.\n", why.c_str());
  throw ProgramEnd(2);
}

// Splits "a,b,c" into exactly `count` finite numbers. No white space before
// a number, which strtod would skip: the camera's text goes to mtf as an
// answer line, and a line break in it would shift every later answer.
bool number_list(const std::string& text, size_t count, double* out) {
  const char* p = text.c_str();
  for (size_t i = 0; i < count; i++) {
    char* end = nullptr;
    errno = 0;
    if (isspace((unsigned char)*p)) return false;
    out[i] = strtod(p, &end);
    // Refuses a missing number, one out of range for a double, and the words "inf" and "nan",
    // which strtod accepts.
    if (end == p || errno == ERANGE || !std::isfinite(out[i])) return false;
    p = end;
    if (i + 1 < count) {
      if (*p != ',') return false;
      p++;
    }
  }
  // Text left over is a failure too: "1,2,3" with a count of 2 stops at the second comma. The
  // camera flag relies on this to tell one number from two.
  return *p == '\0';
}

// The range includes both ends, and on failure the caller's value is left as it was.
bool whole_number(const std::string& text, long low, long high, long* value) {
  char* end = nullptr;
  errno = 0;
  const long v = strtol(text.c_str(), &end, 10);
  // Empty text needs its own test: strtol gives 0 for it with nothing left over, which would pass
  // wherever 0 is in range, as for the timeout.
  if (text.empty() || *end != '\0' || errno == ERANGE || v < low || v > high) return false;
  *value = v;
  return true;
}

// "512M", "16G" or "0" as bytes, at most 2^50 (a petabyte).
bool memory_size(const std::string& text, unsigned long long* bytes) {
  const char unit = text.empty() ? '\0' : text.back();
  // The shift turns the count into bytes: "512M" is 512 shifted by 20, or 536870912. A missing or
  // unknown unit gives -1, refused below.
  const int shift = unit == 'M' ? 20 : unit == 'G' ? 30 : -1;
  long n = 0;
  // Zero is taken only without a unit; "0G" fails below, where the count starts at 1.
  if (text == "0") {
    *bytes = 0;
    return true;
  }
  // The limit shrinks as the unit grows, so the shifted result stays within 2^50: at most 1048576
  // for G. Testing the shift first means the last character is cut off only when it is a known
  // unit.
  if (shift < 0 || !whole_number(text.substr(0, text.size() - 1), 1, 1L << (50 - shift), &n))
    return false;
  *bytes = (unsigned long long)n << shift;
  return true;
}

// The letters mtf's option menu takes; r and n only print notices there.
const char kLetters[] = "abcdefgjknpr";

// Works on the merged letters, so a letter from --options and one from a long flag meet the same
// rules, in either case. A letter that asks a question must have its answer here, or mtf_answers
// would write too few lines.
void check_letters(const MeasureOptions& o) {
  bool piv = false, appendix_f = false, printer = false, camera = false, curve = false;
  for (char c : o.letters) {
    const char l = (char)tolower((unsigned char)c);
    if (!strchr(kLetters, l)) usage_error(std::string("unknown mtf option letter '") + c + "'");
    piv |= l == 'j';
    appendix_f |= l == 'k';
    printer |= l == 'p';
    camera |= l == 'g';
    curve |= l == 'c';
  }
  if (piv && appendix_f) usage_error("the PIV (j) and Appendix F (k) specs exclude each other");
  if (printer && camera) usage_error("printer (p) and camera (g) assessments exclude each other");
  // A negative curve means none was given, as 0 already stands for automatic.
  if (curve && o.curve < 0) usage_error("option c needs its curve: give --curve N");
  if (printer && o.printer_ppi == 0) usage_error("option p needs the printer resolution: give --printer PPI");
  if (camera && o.camera.empty()) usage_error("option g needs the camera geometry: give --camera");
}

}  // namespace

MeasureOptions parse_measure_options(int argc, char** argv) {
  MeasureOptions o;
  // Kept apart so that the letters of --options come first wherever it stands: "--average
  // --options g" gives "ga".
  std::string option_letters, flag_letters;
  bool options_ended = false;  // after "--" every word is a scan, "-x.tif" too
  for (int i = 1; i < argc; i++) {
    if (options_ended) {
      o.scans.push_back(argv[i]);
      continue;
    }
    std::string a = argv[i], value;
    const bool long_flag = a.compare(0, 2, "--") == 0;
    const size_t eq = a.find('=');
    bool has_value = false;
    // Only long flags are split, and at the first equals sign, so "--out=a=b" names the folder
    // "a=b".
    if (long_flag && eq != std::string::npos) {
      value = a.substr(eq + 1);
      a = a.substr(0, eq);
      has_value = true;
    } else if (a.size() > 2 && a.compare(0, 2, "-j") == 0) {
      // "-j8" becomes "-j" with the value 8, while "-j=8" gives "=8", which whole_number refuses.
      value = a.substr(2);
      a = "-j";
      has_value = true;
    }
    // Moves i past the word it takes, so a branch must call it no more than once. The next word is
    // taken even when it begins with a dash, which is what lets "--rotation -9" work.
    auto take_value = [&]() {
      if (has_value) return value;
      if (i + 1 >= argc) usage_error(a + " needs a value");
      return std::string(argv[++i]);
    };
    auto no_value = [&]() {
      if (has_value) usage_error(a + " takes no value");
    };
    long n = 0;
    if (a == "--help") {
      fputs(kUsage, stdout);
      throw ProgramEnd(0);
    } else if (a == "--version") {
      printf("mtf-measure %s\n", kMtfVersion);
      throw ProgramEnd(0);
    } else if (a == "--data") {
      o.data_file = take_value();
    } else if (a == "--corners") {
      if (!number_list(take_value(), 6, o.corners))
        usage_error("--corners needs six numbers XUL,YUL,XUR,YUR,XLL,YLL");
      o.corners_given = true;
    } else if (a == "--direction") {
      const std::string v = take_value();
      if (v != "H" && v != "h" && v != "V" && v != "v") usage_error("--direction must be H or V");
      // Stored in upper case whichever was typed; a zero direction means not given in the checks
      // after the loop.
      o.direction = (char)toupper((unsigned char)v[0]);
    } else if (a == "--rotation") {
      const std::string v = take_value();
      if (v != "0" && v != "9" && v != "-9" && v != "1") usage_error("--rotation must be 0, 9, -9 or 1");
      o.rotation = v;
    } else if (a == "--raw") {
      double g[3];
      // The numbers are checked as doubles before the casts below, since casting a negative or
      // oversized double to unsigned is undefined. The comparison with floor refuses fractions
      // such as 100.5.
      if (!number_list(take_value(), 3, g) || g[0] < 1 || g[1] < 1 || g[2] < 0 ||
          g[0] != std::floor(g[0]) || g[1] != std::floor(g[1]) || g[2] != std::floor(g[2]) ||
          g[0] > 32767 || g[1] > 32767 || g[2] > 1e9)
        usage_error("--raw needs COLS,ROWS,HEADER: columns and rows 1 to 32767, header bytes");
      o.raw = true;
      o.raw_cols = (unsigned)g[0];
      o.raw_rows = (unsigned)g[1];
      o.raw_header = (unsigned)g[2];
    } else if (a == "--options") {
      // Appends, so several --options add up in the order given.
      option_letters += take_value();
    } else if (a == "--average") {
      no_value();
      flag_letters += 'a';
    } else if (a == "--refine-corners") {
      no_value();
      flag_letters += 'b';
    } else if (a == "--curve") {
      // The range check alone would let 1 to 4 through, hence the second test.
      if (!whole_number(take_value(), 0, 9, &n) || (n > 0 && n < 5))
        usage_error("--curve must be 5, 6, 7, 8, 9, or 0 for automatic");
      o.curve = (int)n;
      flag_letters += 'c';
    } else if (a == "--diagnostic-image") {
      no_value();
      flag_letters += 'd';
    } else if (a == "--verbose") {
      no_value();
      flag_letters += 'e';
    } else if (a == "--reverse-polarity") {
      no_value();
      flag_letters += 'f';
    } else if (a == "--camera") {
      double g[2];
      const std::string v = take_value();
      // mtf reads the answer as one line of at most 18 characters.
      const bool pair = number_list(v, 2, g) && g[0] > 0 && g[1] > 0;
      // Tries the pair first, then a single scale. "50,40" passes as a pair; "50,-40" fails both
      // ways, because the single form does not allow the comma.
      if (v.size() > 18 || !(pair || (number_list(v, 1, g) && g[0] > 0)))
        usage_error("--camera needs FL,DISTANCE (mm, inches) or SCALE: positive numbers");
      o.camera = v;
      // The answer line separates the two numbers by a space: "50,40" is kept as "50 40".
      if (pair) o.camera[o.camera.find(',')] = ' ';
      flag_letters += 'g';
    } else if (a == "--spec") {
      const std::string v = take_value();
      if (v == "piv")
        flag_letters += 'j';
      else if (v == "appendix-f")
        flag_letters += 'k';
      else
        usage_error("--spec must be piv or appendix-f");
    } else if (a == "--printer") {
      if (!whole_number(take_value(), 1, 100000, &n)) usage_error("--printer needs a resolution in pixels per inch");
      o.printer_ppi = (unsigned)n;
      flag_letters += 'p';
    } else if (a == "-j" || a == "--jobs") {
      if (!whole_number(take_value(), 1, 1024, &n)) usage_error(a + " needs a number of scans from 1 to 1024");
      o.jobs = (int)n;
    } else if (a == "--timeout") {
      if (!whole_number(take_value(), 0, 1000000, &n)) usage_error("--timeout needs whole seconds from 0 to 1000000");
      o.timeout = (unsigned)n;
    } else if (a == "--max-pixels") {
      // The top is 32767 squared, the longest side --raw accepts in both directions; the message
      // spells out the product and must follow any change.
      if (!whole_number(take_value(), 1, 32767L * 32767, &n)) usage_error("--max-pixels needs pixels from 1 to 1073676289");
      o.max_pixels = (uint64_t)n;
    } else if (a == "--memory-limit") {
      if (!memory_size(take_value(), &o.memory_limit))
        usage_error("--memory-limit needs a size in MiB or GiB, such as 512M or 16G, or 0");
    } else if (a == "--html" || a == "--no-html") {
      no_value();
      // The last of the two flags on the command line wins.
      o.html = a == "--html";
    } else if (a == "--out") {
      o.out_dir = take_value();
      // Reached by "--out=" or an empty word, which take_value hands on as a value.
      if (o.out_dir.empty()) usage_error("--out needs a folder");
    } else if (a == "-r" || a == "--recursive" || a == "--keep") {
      no_value();
      (a == "--keep" ? o.keep : o.recursive) = true;
    } else if (a == "--" && !has_value) {
      // A word such as "--=x" splits into "--" with a value, and so falls through to the unknown
      // options.
      options_ended = true;
    } else if (a.size() > 1 && a[0] == '-') {
      usage_error("unknown option " + a);
    } else {
      // A lone "-" and an empty word also land here and count as scan names.
      o.scans.push_back(argv[i]);
    }
  }
  // The checks below need the whole command line, as a letter may come before the flag that
  // carries its answer: "--options p --printer 600" is valid.
  o.letters = option_letters + flag_letters;
  check_letters(o);
  if (o.scans.empty()) usage_error("no scan given");
  // Located corners bring their own direction and rotation; a second source
  // could only disagree with them.
  if (!o.corners_given && (o.direction || !o.rotation.empty()))
    usage_error("--direction and --rotation go with --corners (located targets bring their own)");
  // The rotation may stay out: only the direction is required with corners.
  if (o.corners_given && !o.direction) usage_error("--corners needs --direction H or V");
  return o;
}

// Builds the lines mtf reads as its answers, so their order is fixed by the order of its
// questions. Letters "cp" with curve 5 and 600 pixels per inch, for a scan that is not raw, give
// the lines "cp", "5", "600" and "n".
std::string mtf_answers(const MeasureOptions& o, bool raw_scan) {
  std::string in = o.letters + "\n";
  for (char c : o.letters)
    if (tolower((unsigned char)c) == 'c') {
      in += std::to_string(o.curve) + "\n";
      // One curve line is written however often c occurs, as in "cc" from "--options c --curve 5".
      break;
    }
  // The header goes first here, unlike in the flag: "--raw 2000,3000,512" is answered as "512 2000
  // 3000".
  if (raw_scan)
    in += std::to_string(o.raw_header) + " " + std::to_string(o.raw_cols) + " " +
          std::to_string(o.raw_rows) + "\n";
  // Testing the values is enough: each flag that sets one also adds its letter, and check_letters
  // refuses a letter without its value. As p and g exclude each other, at most one of these two
  // lines is written.
  if (o.printer_ppi) in += std::to_string(o.printer_ppi) + "\n";
  if (!o.camera.empty()) in += o.camera + "\n";
  return in + "n\n";
}
