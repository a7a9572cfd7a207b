// mtf-locate: prints the corner points (or the whole mtf command, or a JSON
// object) of the test target found in a scan.
#include <tiffio.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "camera/camera_image.h"
#include "camera/camera_tiff.h"
#include "image/image_budget.h"
#include "image/image_opener.h"
#include "image/image_sides.h"
#include "image/stored_resolution.h"
#include "locate/locate.h"
#include "locate/model_check.h"
#include "report/report_format.h"

static void usage(FILE* out) {
  fputs(
      "usage: mtf-locate [--raw COLS,ROWS,HEADER] [--max-pixels N] [--command] [--json]\n"
      "                  IMAGE DATAFILE\n"
      "Finds the test target of DATAFILE in IMAGE and prints the arguments that follow\n"
      "the two file names in mtf's streamlined command: XUL YUL XUR YUR XLL YLL D, and\n"
      "ROT for a bar target.\n"
      "  --raw COLS,ROWS,HEADER  IMAGE is raw 8-bit data of this geometry\n"
      "  --max-pixels N          largest image read, in pixels (default 536870912)\n"
      "  --command               print the whole mtf command line instead (TIFF, PGM and\n"
      "                          raw scans; mtf-measure measures PNG and JPEG ones)\n"
      "  --json                  print a JSON object instead\n",
      out);
}

// The word as one shell word: unchanged when it holds only safe characters,
// else in single quotes.
static std::string shell_word(const std::string& s) {
  // An empty word counts as unsafe, so it comes out as '' and still holds its place as an
  // argument.
  bool safe = !s.empty();
  for (char c : s)
    if (!(isalnum((unsigned char)c) || strchr("/._-+,:=@%", c))) safe = false;
  if (safe) return s;
  std::string out = "'";
  // A single quote cannot stand inside single quotes, so each one closes the quoting, adds an
  // escaped quote and opens it again: it's becomes 'it'\''s'.
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

static std::string corner_arguments(const TargetLocation& t) {
  std::string s;
  for (const std::string& w : location_arguments(t)) s += (s.empty() ? "" : " ") + w;
  return s;
}

// What mtf reads on standard input in its streamlined mode: the option line,
// the raw geometry, and "n" to the question whether another image follows.
static std::string mtf_stdin(const TargetLocation& t, const RawGeometry* raw) {
  // Each \\n is a backslash and the letter n, not a line break: the text is printed inside printf
  // '...' and the shell's printf makes the line breaks when the command is run. The geometry goes
  // out header first, unlike the order of --raw: 640,480,128 becomes 128 640 480.
  std::string in = location_option_letters(t) + "\\n";
  if (raw)
    in += std::to_string(raw->header) + " " + std::to_string(raw->cols) + " " +
          std::to_string(raw->rows) + "\\n";
  return in + "n\\n";
}

static void print_json(const TargetLocation& t, const std::string& image, const std::string& data) {
  // Returns a string by value, so the results of several calls in one printf each keep their own
  // buffer until that statement ends.
  auto pt = [](const double p[2]) {
    char buf[64];
    snprintf(buf, sizeof buf, "[%.3f, %.3f]", p[0], p[1]);
    return std::string(buf);
  };
  // The two json_string results are printed without quotes around them, so they have to bring
  // their own; the kind is a fixed word and is quoted here.
  printf("{\n  \"image\": %s,\n  \"datafile\": %s,\n  \"kind\": \"%s\",\n", json_string(image).c_str(),
         json_string(data).c_str(), t.bar ? "bar" : "sine");
  printf("  \"corners\": {\"ul\": %s, \"ur\": %s, \"ll\": %s, \"lr\": %s},\n", pt(t.ul).c_str(),
         pt(t.ur).c_str(), pt(t.ll).c_str(), pt(t.lr).c_str());
  printf("  \"direction\": \"%c\",\n", t.direction);
  if (t.bar)
    printf("  \"rotation\": %d,\n", t.rotation);
  else
    printf("  \"rotation\": null,\n");
  printf("  \"inverted\": %s,\n", t.inverted ? "true" : "false");
  // A skew that would round to zero at four decimals is printed as plain 0, so a tiny negative
  // angle does not appear as -0.0000.
  printf("  \"ppi_h\": %.3f,\n  \"ppi_v\": %.3f,\n  \"skew_deg\": %.4f,\n  \"residual_px\": %.4f\n}\n",
         t.ppi_h, t.ppi_v, std::fabs(t.skew_deg) < 5e-5 ? 0.0 : t.skew_deg, t.residual_px);
}

int main(int argc, char** argv) {
  bool command = false, json = false, have_raw = false;
  uint64_t max_pixels = kDefaultMaxPixels;
  RawGeometry raw{0, 0, 0};
  const char* files[2] = {nullptr, nullptr};
  int nfiles = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      usage(stdout);
      return 0;
    } else if (a == "--command") {
      command = true;
    } else if (a == "--json") {
      json = true;
    } else if (a == "--raw") {
      char end;
      if (i + 1 >= argc ||
          sscanf(argv[i + 1], "%u,%u,%u%c", &raw.cols, &raw.rows, &raw.header, &end) != 3) {
        fputs("mtf-locate: --raw wants COLS,ROWS,HEADER, three whole numbers\n", stderr);
        return 2;
      }
      have_raw = true;
      ++i;
    } else if (a == "--max-pixels") {
      unsigned long long n = 0;
      char end;
      if (i + 1 >= argc || sscanf(argv[i + 1], "%llu%c", &n, &end) != 1 || n < 1 ||
          n > (unsigned long long)kMaxImageSide * kMaxImageSide || argv[i + 1][0] == '-') {
        fprintf(stderr, "mtf-locate: --max-pixels wants pixels from 1 to %llu\n",
                (unsigned long long)kMaxImageSide * kMaxImageSide);
        return 2;
      }
      max_pixels = n;
      ++i;
    } else if (a.size() > 1 && a[0] == '-') {
      fprintf(stderr, "mtf-locate: unknown option %s (see mtf-locate --help)\n", a.c_str());
      return 2;
    } else if (nfiles < 2) {
      files[nfiles++] = argv[i];
    } else {
      fputs("mtf-locate: more than two file names (see mtf-locate --help)\n", stderr);
      return 2;
    }
  }
  if (nfiles != 2) {
    usage(stderr);
    return 2;
  }
  if (command && json) {
    fputs("mtf-locate: --command and --json exclude each other\n", stderr);
    return 2;
  }
  // A command mtf cannot run is no answer.
  if (command) {
    const CameraFormat format = camera_format(files[0]);
    if (format != CameraFormat::kNone) {
      fprintf(stderr,
              "mtf-locate: %s is a %s file: mtf reads TIFF, PGM and raw files, and mtf-measure "
              "measures PNG and JPEG files (mtf-measure %s)\n",
              files[0], format == CameraFormat::kPng ? "PNG" : "JPEG", shell_word(files[0]).c_str());
      return 2;
    }
  }
  // libtiff's own warnings and errors would be lines beside ours.
  TIFFSetWarningHandler(nullptr);
  TIFFSetErrorHandler(nullptr);
  // PNG and JPEG scans are located as the gray TIFFs of their values.
  set_image_opener(open_camera_image);
  set_pixel_budget(max_pixels, "raise the limit with --max-pixels");
  TargetLocation t;
  std::string error;
  double stored_x, stored_y;
  stored_resolution_of(files[0], &stored_x, &stored_y);
  // Whether the scan is a camera's, whose file resolution means nothing, is
  // not known here: the file's resolution counts only where it states its
  // two axes apart.
  if (locate_target(files[0], files[1], have_raw ? &raw : nullptr, &t, &error))
    error = located_target_mismatch(t, stored_x, stored_y, false, files[0], files[1]);
  if (!error.empty()) {
    fprintf(stderr, "mtf-locate: %s\n", error.c_str());
    return 2;
  }
  if (json)
    print_json(t, files[0], files[1]);
  else if (command)
    printf("printf '%s' | mtf %s %s %s\n", mtf_stdin(t, have_raw ? &raw : nullptr).c_str(),
           shell_word(files[0]).c_str(), shell_word(files[1]).c_str(), corner_arguments(t).c_str());
  else
    printf("%s\n", corner_arguments(t).c_str());
  return 0;
}
