// Generation pipeline and the ground-truth file. The ground truth is a text
// file of lines "key value ...", documented in its own head and in
// docs/target-generator.md.
#include "target_generator/generate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "base/units.h"
#include "target_generator/data_file.h"
#include "target_generator/layout.h"
#include "target_generator/render.h"
#include "target_generator/sharpen.h"
#include "target_generator/surround.h"
#include "target_generator/truth.h"

namespace {

struct Point {
  double col, row;
};

struct Scene {
  TargetDesign design;
  Placement placement;
  int cols = 0, rows = 0;  // upright scan
  double sigma = 0, noise = 0;
  ToneCurve tone;
};

// Printer mode is a digital target: no blur, noise or skew, pixel edges on
// the target edges, the image exactly the target.
Scene make_scene(const GeneratorOptions& o) {
  Scene s;
  const bool printer = o.printer_ppi > 0;
  Placement& p = s.placement;
  p.ppi_h = printer ? o.printer_ppi : o.ppi_h;
  p.ppi_v = printer ? o.printer_ppi : o.ppi_v;
  p.skew_rad = printer ? 0.0 : o.skew_deg * kPi / 180.0;
  s.sigma = printer ? 0.0 : o.sigma_mm;
  s.noise = printer ? 0.0 : o.noise;
  s.tone = o.tone;
  std::vector<double> f = frequencies_up_to(p.ppi_h / 50.8);
  if (o.bar_target)
    s.design = make_bar_target(f, o.layout_seed ? random_bar_layout(o.layout_seed) : o.bar_layout);
  else
    s.design = make_sine_target(
        f, o.modulation,
        o.layout_seed ? random_sine_layout(o.layout_seed, f.size()) : SineLayout());
  const TargetDesign& t = s.design;
  // Extent of the turned target relative to its upper-left corner.
  double cmin = 0, cmax = 0, rmin = 0, rmax = 0;
  for (double x : {0.0, t.width})
    for (double y : {0.0, t.height}) {
      double c, r;
      target_to_scan(p, x, y, c, r);
      cmin = std::min(cmin, c);
      cmax = std::max(cmax, c);
      rmin = std::min(rmin, r);
      rmax = std::max(rmax, r);
    }
  const double margin = o.paper_mm >= 0 ? o.paper_mm / kMmPerInch
                        : o.surround    ? kSurroundMarginInch
                                        : 0.2;
  const double mh = printer ? 0.0 : std::round(margin * p.ppi_h),
               mv = printer ? 0.0 : std::round(margin * p.ppi_v);
  // The turned target's bounding box starts on a pixel boundary (pixel c
  // covers [c - 0.5, c + 0.5]) after the margin.
  p.ox = o.offset_given && !printer ? o.offset_col : mh - cmin - 0.5;
  p.oy = o.offset_given && !printer ? o.offset_row : mv - rmin - 0.5;
  if (printer) {
    s.cols = static_cast<int>(std::lround(cmax));
    s.rows = static_cast<int>(std::lround(rmax));
  } else {
    s.cols = o.scan_cols ? o.scan_cols : static_cast<int>(std::ceil(p.ox + 0.5 + cmax + mh - 1e-6));
    s.rows = o.scan_rows ? o.scan_rows : static_cast<int>(std::ceil(p.oy + 0.5 + rmax + mv - 1e-6));
  }
  return s;
}

const char* extension(ImageFormat f) {
  switch (f) {
    case ImageFormat::tiff:
      return ".tif";
    case ImageFormat::pgm:
      return ".pgm";
    case ImageFormat::png:
      return ".png";
    case ImageFormat::jpeg:
      return ".jpg";
    case ImageFormat::raw:
      break;
  }
  return ".raw";
}

// The sharpening's gain on each sine patch: its wave's cycles per pixel
// along the upright scan's rows and columns through the placement.
void sharpen_truths(const Scene& s, double k, std::vector<PatchTruth>& truths) {
  double x0, y0, x_col, y_col, x_row, y_row;
  scan_to_target(s.placement, 0, 0, x0, y0);
  scan_to_target(s.placement, 1, 0, x_col, y_col);
  scan_to_target(s.placement, 0, 1, x_row, y_row);
  for (PatchTruth& t : truths)
    t.device *= sharpening_gain(k, t.frequency * (x_col - x0), t.frequency * (x_row - x0));
}

// Orientation code of the measuring program for a scan turned clockwise.
int orientation_code(int rotate) {
  return rotate == 90 ? 2 : rotate == 180 ? 1 : rotate == 270 ? 0 : 3;
}

// The four corner points of the geometry in target mm, in the order
// upper-left, upper-right, lower-right, lower-left of the target: inner
// corners of the corner patches, or the outer corners of a bar target.
std::vector<std::pair<double, double>> geometry_corners(const TargetDesign& t) {
  if (t.bar_target) return {{0, 0}, {t.width, 0}, {t.width, t.height}, {0, t.height}};
  std::vector<std::pair<double, double>> c;
  for (const Patch& p : t.patches) {
    if (p.kind != PatchKind::corner) continue;
    size_t k = c.size();
    c.push_back({p.x + (k == 0 || k == 3 ? p.w : 0.0), p.y + (k == 0 || k == 1 ? p.h : 0.0)});
  }
  return c;
}

Point to_stored_scan(const Scene& s, int rotate, double x, double y) {
  Point pt;
  target_to_scan(s.placement, x, y, pt.col, pt.row);
  turn_point_clockwise(rotate, s.cols, s.rows, pt.col, pt.row);
  return pt;
}

// The operator's three points and the outer corners as they appear in the
// stored scan. Under orientation code c the scan's upper-left, upper-right
// and lower-left points belong to target corners c + 1, c + 2 and c (mod 4).
void operator_points(const Scene& s, int rotate, Point corner[3], Point outer[4]) {
  const int code = orientation_code(rotate);
  const TargetDesign& t = s.design;
  const auto gc = geometry_corners(t);
  const std::pair<double, double> oc[4] = {
      {0, 0}, {t.width, 0}, {t.width, t.height}, {0, t.height}};
  const int which[3] = {(code + 1) % 4, (code + 2) % 4, code % 4};
  for (int i = 0; i < 3; ++i)
    corner[i] = to_stored_scan(s, rotate, gc[which[i]].first, gc[which[i]].second);
  for (int i = 0; i < 4; ++i) {
    int k = (code + 1 + i) % 4;
    outer[i] = to_stored_scan(s, rotate, oc[k].first, oc[k].second);
  }
}

// The stored scan with its resolution tags (a quarter turn swaps them).
std::string write_scan(const std::string& path, const GeneratorOptions& o, const Scene& s,
                       const ScanImage& stored) {
  ImageFileOptions io;
  io.format = o.format;
  io.compression = o.compression;
  io.min_is_white = o.min_is_white;
  const bool quarter = o.rotate == 90 || o.rotate == 270;
  io.ppi_x = quarter ? s.placement.ppi_v : s.placement.ppi_h;
  io.ppi_y = quarter ? s.placement.ppi_h : s.placement.ppi_v;
  io.raw_header = o.raw_header;
  io.jpeg_quality = o.jpeg_quality;
  return write_image(path, stored, io);
}

std::string escape_for_printf(const std::string& s) {
  std::string out;
  for (char ch : s) out += ch == '\n' ? std::string("\\n") : std::string(1, ch);
  return out;
}

// What mtf reads on standard input in streamlined mode: the option line,
// the raw geometry, the printer resolution, and "n" to the question whether
// to process another image.
std::string mtf_stdin(const GeneratorOptions& o, int cols, int rows) {
  std::string in;
  if (o.inverted) in += "f";
  if (o.printer_ppi > 0) in += "p";
  in += "\n";
  if (o.format == ImageFormat::raw)
    in += std::to_string(o.raw_header) + " " + std::to_string(cols) + " " + std::to_string(rows) +
          "\n";
  if (o.printer_ppi > 0) in += std::to_string(static_cast<long>(std::lround(o.printer_ppi))) + "\n";
  return in + "n\n";
}

std::string write_truth(const GeneratorOptions& o, const Scene& s, const GeneratedFiles& files,
                        const ScanImage& stored, const std::vector<PatchTruth>& truths,
                        const std::string& direction, const std::string& rotation_arg,
                        const Point corner[3], const Point outer[4],
                        const std::string& stdin_text) {
  FILE* f = fopen(files.truth.c_str(), "w");
  if (!f) return "cannot create " + files.truth;
  const Placement& p = s.placement;
  fprintf(f,
          "# mtf-target ground truth, format 1. Lines of a key and blank-separated\n"
          "# values; scan positions are (column, row) of the stored image, pixel\n"
          "# centres at whole numbers. 'patch' lines: name, frequency (cycles/mm),\n"
          "# target modulation, device MTF (CTF for bars), grid-limited MTF.\n");
  fprintf(f, "image %s\ndata_file %s\n", files.image.c_str(), files.data.c_str());
  fprintf(f, "kind %s\n", s.design.bar_target ? "bar" : "sine");
  fprintf(f, "scan_size %d %d\nbits %d\n", stored.width, stored.height, stored.bits);
  fprintf(f, "ppi %.6f %.6f\n", p.ppi_h, p.ppi_v);
  fprintf(f, "skew_degrees %.6f\nrotate %d\n", p.skew_rad * 180.0 / kPi, o.rotate);
  fprintf(f, "direction %s\nrotation_argument %s\n", direction.c_str(), rotation_arg.c_str());
  fprintf(f, "reverse_polarity_option %d\n", o.inverted ? 1 : 0);
  fprintf(f, "printer_ppi %g\n", o.printer_ppi);
  const char* names[3] = {"corner_ul", "corner_ur", "corner_ll"};
  for (int i = 0; i < 3; ++i) fprintf(f, "%s %.4f %.4f\n", names[i], corner[i].col, corner[i].row);
  const char* onames[4] = {"outer_ul", "outer_ur", "outer_lr", "outer_ll"};
  for (int i = 0; i < 4; ++i) fprintf(f, "%s %.4f %.4f\n", onames[i], outer[i].col, outer[i].row);
  fprintf(f, "target_mm %.4f %.4f\n", s.design.width, s.design.height);
  fprintf(f, "blur_sigma_mm %.6f\npixel_pitch_mm %.6f\n", s.sigma, kMmPerInch / p.ppi_h);
  fprintf(f, "noise %.6f\nseed %llu\n", s.noise, static_cast<unsigned long long>(o.seed));
  for (const PatchTruth& t : truths)
    fprintf(f, "patch %s %.6g %.4f %.6f %.6f\n", t.name.c_str(), t.frequency, t.modulation,
            t.device, t.grid);
  fprintf(f, "mtf_stdin %s\n", escape_for_printf(stdin_text).c_str());
  fprintf(f, "command %s\n", files.command.c_str());
  return fclose(f) == 0 ? "" : "cannot write " + files.truth;
}

}  // namespace

std::string generate_target(const GeneratorOptions& o, GeneratedFiles& files) {
  const Scene s = make_scene(o);
  if (s.cols > 32767 || s.rows > 32767)
    return "scan of " + std::to_string(s.cols) + " x " + std::to_string(s.rows) +
           " pixels is too large";
  files.image = o.output + extension(o.format);
  files.data = o.output + ".txt";
  files.truth = o.output + "_truth.txt";

  ReflectanceImage refl =
      render_target(s.design, s.placement, s.cols, s.rows, s.sigma, o.supersample);
  if (o.surround && o.printer_ppi <= 0) draw_surround(refl, s.design, s.placement, o.seed);
  sharpen(refl, o.sharpen);
  // The grid-limited values come from the quantised, noise-free pixels read
  // back through the tone curve: what a whole-pixel search can see at best.
  std::vector<PatchTruth> truths =
      patch_truths(s.design, s.placement,
                   reflectance_seen(quantise(refl, s.tone, o.bits, 0.0, o.seed), s.tone), s.sigma);
  if (o.sharpen > 0) sharpen_truths(s, o.sharpen, truths);
  ScanImage scan = quantise(refl, s.tone, o.bits, s.noise, o.seed);
  refl = ReflectanceImage();
  if (o.min_is_white != o.inverted) invert_values(scan);
  ScanImage stored = turn_clockwise(scan, o.rotate);

  std::string err = write_scan(files.image, o, s, stored);
  if (!err.empty()) return err;

  std::vector<std::pair<double, double>> table;
  if (o.nonlinear)
    for (int i = 0; i <= 20; ++i)
      table.push_back({i / 20.0, s.tone.gray_fraction(i / 20.0) * scan.max_value()});
  err = write_data_file(files.data, s.design, o.printer_ppi, table);
  if (!err.empty()) return err;

  Point corner[3], outer[4];
  operator_points(s, o.rotate, corner, outer);
  const std::string direction = o.rotate == 90 || o.rotate == 270 ? "V" : "H";
  std::string rotation_arg = "-";
  if (s.design.bar_target)
    rotation_arg = o.rotate == 90 ? "9" : o.rotate == 180 ? "1" : o.rotate == 270 ? "-9" : "0";

  const std::string in = mtf_stdin(o, stored.width, stored.height);
  char args[256];
  snprintf(args, sizeof args, "%.3f %.3f %.3f %.3f %.3f %.3f %s", corner[0].col, corner[0].row,
           corner[1].col, corner[1].row, corner[2].col, corner[2].row, direction.c_str());
  files.command = "printf '" + escape_for_printf(in) + "' | mtf " + files.image + " " + files.data +
                  " " + args + (s.design.bar_target ? " " + rotation_arg : std::string());
  if (o.format == ImageFormat::png || o.format == ImageFormat::jpeg) {
    // mtf reads no camera images; its companion measures them the same way.
    snprintf(args, sizeof args, "%.3f,%.3f,%.3f,%.3f,%.3f,%.3f", corner[0].col, corner[0].row,
             corner[1].col, corner[1].row, corner[2].col, corner[2].row);
    files.command = "mtf-measure --data " + files.data + " --corners " + args + " --direction " +
                    direction + (s.design.bar_target ? " --rotation " + rotation_arg : "") + " " +
                    files.image;
  }
  return write_truth(o, s, files, stored, truths, direction, rotation_arg, corner, outer, in);
}
