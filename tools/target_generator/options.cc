// Parsing and help text of the target generator's command line.
#include "target_generator/options.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The defaults and limits quoted in this text are typed by hand: nothing ties them to the
// initialisers in GeneratorOptions or to the range checks in parse_options, so a change there has
// to be repeated here. The text goes out through fputs, not a printf call, so the bare percent
// sign in the --surround entry prints as it stands.
void print_usage(FILE* out) {
  fputs(
      "Usage: mtf-target [options]\n"
      "Renders a test target of known sharpness and writes its image, its target\n"
      "data file and a ground-truth file; prints the mtf command that measures it.\n"
      "Without options it writes the built-in sample target (500 ppi sine target,\n"
      "moderate blur) as target.tif, target.txt and target_truth.txt.\n"
      "\n"
      "  -o, --output PREFIX      file prefix (default target): PREFIX.tif, .pgm or\n"
      "                           .raw, PREFIX.txt (data file), PREFIX_truth.txt\n"
      "  --kind sine|bar          sine target (default) or bar target\n"
      "  --ppi H[,V]              resolution in pixels per inch along the target's\n"
      "                           width and height, any value (default 500)\n"
      "  --skew DEG               target turned clockwise on the screen (default 0)\n"
      "  --offset COL,ROW         upright-scan position of the target's upper-left\n"
      "                           outer corner, pixels (default 0.2 inch margin)\n"
      "  --scan-size COLS,ROWS    upright scan size (default target plus margins)\n"
      "  --rotate 0|90|180|270    whole scan turned clockwise (default 0)\n"
      "  --direction H|V          direction of the waves in the scan; V alone turns\n"
      "                           the scan by 90 degrees\n"
      "  --blur SIGMA             Gaussian PSF sigma in target mm (default 0.025)\n"
      "  --supersample N          samples per pixel side at patch edges (default 8)\n"
      "  --tone linear|gamma[:G]|s[:K]|srgb\n"
      "                           gray from reflectance: linear (default), R^(1/G)\n"
      "                           (G default 2.2), logistic in density (K default 3),\n"
      "                           or the sRGB encoding of cameras\n"
      "  --sharpen K              camera sharpening x + K (4 x - the four neighbours)\n"
      "                           of the reflectance, transfer above 1 (default 0)\n"
      "  --noise SD               Gaussian noise, fraction of full scale (default 0)\n"
      "  --seed N                 noise seed (default 1)\n"
      "  --bits 8|16              bits per sample (default 8)\n"
      "  --format tiff|pgm|raw|png|jpeg\n"
      "                           image format (default tiff); raw and JPEG are\n"
      "                           8-bit only\n"
      "  --quality Q              JPEG quality 1 to 100 (default 95)\n"
      "  --compression none|lzw|deflate|packbits   TIFF compression (default none)\n"
      "  --min-is-white           TIFF photometric interpretation min-is-white\n"
      "  --invert                 store inverted values (measure with option f)\n"
      "  --surround               what real scans hold around a target: lid band\n"
      "                           along the right and bottom edges, a label, a\n"
      "                           ruler, dust, 4 % fall-off (margin 0.6 inch)\n"
      "  --paper MM               paper between the target and the image edge\n"
      "                           (default 0.2 inch, 0.6 inch with --surround)\n"
      "  --bar-rows one|two|grid  bar patterns in one row, two rows (default) or a\n"
      "                           grid of lined-up columns\n"
      "  --inner-margin MM        bar target: paper between the patterns and the\n"
      "                           target edge (default 0)\n"
      "  --frame MM               bar target: a dark line of this width on the\n"
      "                           target edge, inside an inner margin 1 mm wider\n"
      "  --bars N                 bar target: N bars (3 to 12) in every pattern\n"
      "                           (default 5 per cycle/mm, at least 5)\n"
      "  --unequal-heights        bar target: patterns 10, 7 and 5 mm tall in turn\n"
      "  --layout-seed N          a random layout drawn from N (1 or more): sine\n"
      "                           targets of other sizes and arrangements of the\n"
      "                           density and sine patches, bar targets of any of\n"
      "                           the choices above and patterns below 1 cycle/mm\n"
      "  --modulation M           sine target modulation (default 0.6)\n"
      "  --nonlinear              bar target: append the tone curve as the data\n"
      "                           file's input/output table\n"
      "  --raw-header N           raw format: bytes of header before the pixels\n"
      "  --printer PPI            digital sine target for printing at PPI: no blur,\n"
      "                           noise, skew or margin; data file for option p\n"
      "  -h, --help               this text\n",
      out);
}

// The end pointer must have moved and must sit on the terminator, so "", "12mm" and "3,4" fail.
// isfinite also turns away "inf", "nan" and overflowing numbers such as "1e999", which strtod
// accepts, so the range checks of the callers only ever compare finite values. v is written even
// on failure.
static bool to_double(const char* s, double& v) {
  char* end = nullptr;
  v = std::strtod(s, &end);
  return end != s && *end == '\0' && std::isfinite(v);
}

// Base 10 is fixed, so "010" means ten and "0x10" fails at the x. strtol clamps a number too large
// for long to the end of the range and that still counts as parsed, so it is the caller's upper
// limit that turns it away.
static bool to_int(const char* s, long& v) {
  char* end = nullptr;
  v = std::strtol(s, &end, 10);
  return end != s && *end == '\0';
}

// "A" or "A,B"; B defaults to A when `single_ok`.
static bool to_pair(const char* s, double& a, double& b, bool single_ok) {
  // Only the first comma splits: "1,2,3" leaves "2,3" for the second number, which to_double
  // refuses, and "500," fails on its empty half.
  const char* comma = std::strchr(s, ',');
  if (!comma) {
    if (!single_ok || !to_double(s, a)) return false;
    b = a;
    return true;
  }
  // The first half is copied out because to_double insists on reaching the terminator; on the
  // original string it would stop at the comma and fail.
  std::string first(s, comma);
  return to_double(first.c_str(), a) && to_double(comma + 1, b);
}

// Works in two stages: the loop checks each value alone and stores it, then the tests after it
// compare options with each other, so options may come in any order. A repeated option overwrites
// the earlier one. The first error ends the parse and leaves o partly filled, so o is usable only
// after an empty return.
std::string parse_options(int argc, char** argv, GeneratorOptions& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    // Parsing goes on after the help flag, so a bad option elsewhere on the line is still reported
    // and main prints that error instead of the help text.
    if (name == "-h" || name == "--help") {
      o.help = true;
      continue;
    }
    if (name == "--min-is-white") {
      o.min_is_white = true;
      continue;
    }
    if (name == "--invert") {
      o.inverted = true;
      continue;
    }
    if (name == "--nonlinear") {
      o.nonlinear = true;
      continue;
    }
    if (name == "--surround") {
      o.surround = true;
      continue;
    }
    if (name == "--unequal-heights") {
      // The list is cycled over the patterns: the fourth is 10 mm tall again.
      o.bar_layout.heights = {10, 7, 5};
      o.layout_chosen = true;
      continue;
    }
    // The options without a value have all been handled above; from here on the next argument is
    // consumed whatever it looks like, which is what lets "--skew -3" pass a negative angle.
    if (i + 1 >= argc) return "option " + name + " needs a value (see --help)";
    const char* v = argv[++i];
    const std::string value = v;
    // Built ahead of the branches so that each can return it with its own allowed range appended.
    const std::string bad = "bad value '" + value + "' for " + name;
    double d = 0, d2 = 0;
    long n = 0;
    if (name == "-o" || name == "--output") {
      if (value.empty()) return bad;
      o.output = value;
    } else if (name == "--kind") {
      if (value != "sine" && value != "bar") return bad + " (sine or bar)";
      o.bar_target = value == "bar";
    } else if (name == "--ppi") {
      // A single number serves both axes: "500" gives 500 and 500, "500,600" gives 500 across the
      // width and 600 along the height.
      if (!to_pair(v, d, d2, true) || !(d >= 10 && d <= 20000) || !(d2 >= 10 && d2 <= 20000))
        return bad + " (10 to 20000 ppi)";
      o.ppi_h = d;
      o.ppi_v = d2;
    } else if (name == "--skew") {
      if (!to_double(v, d) || std::fabs(d) > 45) return bad + " (-45 to 45 degrees)";
      o.skew_deg = d;
    } else if (name == "--offset") {
      if (!to_pair(v, d, d2, false) || d < 0 || d2 < 0) return bad + " (COL,ROW, not negative)";
      // The flag records that a position was given, since 0,0 is itself a valid offset and could
      // not be told from the default values.
      o.offset_given = true;
      o.offset_col = d;
      o.offset_row = d2;
    } else if (name == "--scan-size") {
      // The sizes are read as doubles because to_pair yields those; the floor comparison refuses
      // "100.5", and the limits are tested first, so the casts below are exact.
      if (!to_pair(v, d, d2, false) || d < 1 || d2 < 1 || d > 32767 || d2 > 32767 ||
          d != std::floor(d) || d2 != std::floor(d2))
        return bad + " (COLS,ROWS, whole numbers 1 to 32767)";
      o.scan_cols = static_cast<int>(d);
      o.scan_rows = static_cast<int>(d2);
    } else if (name == "--rotate") {
      if (!to_int(v, n) || (n != 0 && n != 90 && n != 180 && n != 270))
        return bad + " (0, 90, 180 or 270)";
      o.rotate = static_cast<int>(n);
    } else if (name == "--direction") {
      if (value != "H" && value != "h" && value != "V" && value != "v") return bad + " (H or V)";
      // Stored in upper case so that the check after the loop needs to compare with 'V' alone; 0
      // remains the sign that no direction was given.
      o.direction = static_cast<char>(std::toupper(value[0]));
    } else if (name == "--blur") {
      if (!to_double(v, d) || d < 0 || d > 5) return bad + " (0 to 5 mm)";
      o.sigma_mm = d;
    } else if (name == "--supersample") {
      if (!to_int(v, n) || n < 1 || n > 64) return bad + " (1 to 64)";
      o.supersample = static_cast<int>(n);
    } else if (name == "--tone") {
      if (!o.tone.parse(value)) return bad + " (linear, gamma[:G], s[:K] or srgb)";
    } else if (name == "--sharpen") {
      if (!to_double(v, d) || d < 0 || d > 2) return bad + " (0 to 2)";
      o.sharpen = d;
    } else if (name == "--quality") {
      if (!to_int(v, n) || n < 1 || n > 100) return bad + " (1 to 100)";
      o.jpeg_quality = static_cast<int>(n);
    } else if (name == "--noise") {
      if (!to_double(v, d) || d < 0 || d > 1) return bad + " (0 to 1)";
      o.noise = d;
    } else if (name == "--seed") {
      // Parsed apart from to_int because the seed uses the full unsigned 64-bit range. strtoull
      // would accept "-1" and wrap it to 18446744073709551615, hence the test for a leading minus.
      char* end = nullptr;
      unsigned long long s = std::strtoull(v, &end, 10);
      if (end == v || *end != '\0' || value[0] == '-') return bad;
      o.seed = s;
    } else if (name == "--bits") {
      if (!to_int(v, n) || (n != 8 && n != 16)) return bad + " (8 or 16)";
      o.bits = static_cast<int>(n);
    } else if (name == "--format") {
      if (value == "tiff")
        o.format = ImageFormat::tiff;
      else if (value == "pgm")
        o.format = ImageFormat::pgm;
      else if (value == "raw")
        o.format = ImageFormat::raw;
      else if (value == "png")
        o.format = ImageFormat::png;
      else if (value == "jpeg")
        o.format = ImageFormat::jpeg;
      else
        return bad + " (tiff, pgm, raw, png or jpeg)";
    } else if (name == "--compression") {
      if (value == "none")
        o.compression = TiffCompression::none;
      else if (value == "lzw")
        o.compression = TiffCompression::lzw;
      else if (value == "deflate")
        o.compression = TiffCompression::deflate;
      else if (value == "packbits")
        o.compression = TiffCompression::packbits;
      else
        return bad + " (none, lzw, deflate or packbits)";
    } else if (name == "--modulation") {
      if (!to_double(v, d) || !(d > 0 && d <= 1)) return bad + " (above 0, at most 1)";
      o.modulation = d;
    } else if (name == "--raw-header") {
      if (!to_int(v, n) || n < 0 || n > 1000000) return bad + " (0 to 1000000)";
      o.raw_header = static_cast<int>(n);
    } else if (name == "--paper") {
      // Zero is a real choice here, no paper at all; the default is marked by a negative value,
      // which this test keeps the user from entering.
      if (!to_double(v, d) || d < 0 || d > 100) return bad + " (0 to 100 mm)";
      o.paper_mm = d;
    } else if (name == "--bar-rows") {
      if (value == "one")
        o.bar_layout.rows = BarLayout::Rows::one;
      else if (value == "two")
        o.bar_layout.rows = BarLayout::Rows::two;
      else if (value == "grid")
        o.bar_layout.rows = BarLayout::Rows::grid;
      else
        return bad + " (one, two or grid)";
      // Set even when the value equals the default, so "--bar-rows two" also counts as a layout
      // choice in the conflict checks below.
      o.layout_chosen = true;
    } else if (name == "--inner-margin") {
      if (!to_double(v, d) || d < 0 || d > 50) return bad + " (0 to 50 mm)";
      o.bar_layout.margin = d;
      o.layout_chosen = true;
    } else if (name == "--frame") {
      // Zero is refused because a frame of 0 already means no dark line.
      if (!to_double(v, d) || !(d > 0 && d <= 5)) return bad + " (above 0, at most 5 mm)";
      o.bar_layout.frame = d;
      o.layout_chosen = true;
    } else if (name == "--bars") {
      if (!to_int(v, n) || n < 3 || n > 12) return bad + " (3 to 12)";
      // A list of one, which the cycling applies to all patterns; without the option the list
      // stays empty and the count follows the frequency.
      o.bar_layout.bars = {static_cast<int>(n)};
      o.layout_chosen = true;
    } else if (name == "--layout-seed") {
      // Starts at 1 because a layout_seed of 0 means that no random layout is wanted.
      if (!to_int(v, n) || n < 1) return bad + " (1 or more)";
      o.layout_seed = static_cast<uint64_t>(n);
    } else if (name == "--printer") {
      if (!to_double(v, d) || !(d >= 50 && d <= 20000)) return bad + " (50 to 20000 ppi)";
      o.printer_ppi = d;
    } else {
      return "unknown option " + name + " (see --help)";
    }
  }
  // Conflicts can be judged only now, when all options are known: "--format raw --bits 16" and the
  // reverse order must give the same error.
  if (o.format == ImageFormat::raw && o.bits != 8) return "raw images are 8-bit only";
  if (o.format == ImageFormat::jpeg && o.bits != 8) return "JPEG images are 8-bit only";
  if (o.sharpen > 0 && o.bar_target) return "--sharpen writes sine targets only";
  if (o.bar_target && o.printer_ppi > 0) return "--printer writes sine targets only";
  if (o.nonlinear && !o.bar_target) return "--nonlinear applies to bar targets only";
  if (o.layout_chosen && !o.bar_target)
    return "--bar-rows, --inner-margin, --frame, --bars and --unequal-heights apply to bar "
           "targets only";
  if (o.layout_chosen && o.layout_seed) return "--layout-seed draws the whole layout by itself";
  if (o.layout_seed && o.printer_ppi > 0) return "--printer writes the standard layout only";
  // For a sine target or a random layout the checks above leave bar_layout at its defaults, so
  // this judges the user's own choices. It catches combinations that pass one by one, and the
  // returned text completes the sentence.
  const std::string problem = layout_problem(o.bar_layout);
  if (!problem.empty()) return "the bar layout needs " + problem;
  // A quarter turn makes the waves vertical, so V goes with 90 or 270 and H with 0 or 180. V with
  // rotate 0 becomes 90, even if 0 was typed, as the two cases look alike here. V with 180 or H
  // with 90 is an error, while V with 270 is kept.
  if (o.direction) {
    bool quarter = o.rotate == 90 || o.rotate == 270;
    if (o.direction == 'V' && o.rotate == 0)
      o.rotate = 90;
    else if ((o.direction == 'V') != quarter)
      return std::string("--direction ") + o.direction + " does not match --rotate " +
             std::to_string(o.rotate);
  }
  return "";
}
