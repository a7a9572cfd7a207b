// The report page and what it derives: verdict, key figures, the pictures it
// embeds, and HTML that an XML parser accepts as well formed.
#include "report/html_page.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "base/work_crew.h"
#include "device_mtf/device_mtf.h"
#include "page_support.h"
#include "report/html_index.h"
#include "report/png_image.h"
#include "report/report_parser.h"
#include "report/report_verdict.h"
#include "support/scratch_dir.h"

namespace {

// Builds a horizontal report with one patch per (frequency, peak) pair. Target and image frequency
// are the same number, so the points hold whichever of the two the code under test reads. Spec,
// resolution and clipping are left for each test to set.
Report curve(const std::vector<std::pair<double, double>>& points) {
  Report r;
  r.image_file = "scan.tif";
  r.direction = "Horizontal";
  for (const auto& fp : points) {
    PatchResult p;
    p.target_frequency = p.image_frequency = fp.first;
    p.modulation = 0.6;
    p.peak = fp.second;
    r.patches.push_back(p);
  }
  return r;
}

// The expected values come from a straight line in frequency between the two patches around the
// level. From 0.7 at 2 to 0.3 at 4, the level 0.5 is halfway, so 3.0; a line in log frequency
// would give about 2.83.
TEST(KeyFigures, CrossingsInterpolateBetweenPatches) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> points;
    double level;
    Crossing::State state;
    // Zero goes with kNotReached. With kBelowFirst it is the lowest patch's frequency, as no pair
    // of patches brackets the level. In "first fall counts" the curve drops 0.5 from 1 to 2 and
    // reaches the level after 0.4 of that, so 1.8; the second fall, at 3.25, must not be taken.
    double frequency;
  } cases[] = {
      {"between patches", {{1, 0.9}, {2, 0.7}, {4, 0.3}}, 0.5, Crossing::kAt, 3.0},
      {"on a patch", {{1, 0.9}, {2, 0.5}, {4, 0.3}}, 0.5, Crossing::kAt, 2.0},
      {"first fall counts", {{1, 0.9}, {2, 0.4}, {3, 0.6}, {4, 0.2}}, 0.5, Crossing::kAt, 1.8},
      {"never falls", {{1, 0.9}, {2, 0.7}}, 0.5, Crossing::kNotReached, 0},
      {"below the lowest patch", {{1, 0.4}, {2, 0.3}}, 0.5, Crossing::kBelowFirst, 1.0},
      {"no patch", {}, 0.1, Crossing::kNotReached, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Crossing x = crossing(curve(c.points), c.level);
    EXPECT_EQ(x.state, c.state);
    EXPECT_NEAR(x.frequency, c.frequency, 1e-12);
  }
}

// The same patches are read first as a scanner run and then as a camera run, because the Nyquist
// limit and the size of a pixel follow from different fields in each.
TEST(KeyFigures, HighestPatchBelowNyquistAndCyclesPerPixel) {
  Report r = curve({{2, 0.9}, {8, 0.4}, {9.9, 0.2}});
  // Stands for a patch that was sampled beyond Nyquist and has no peak. Its 12 cy/mm is the
  // highest frequency in the report, so a search for the top patch that ignored the flag would
  // return it.
  PatchResult beyond;
  beyond.beyond_nyquist = true;
  beyond.target_frequency = 12;
  r.patches.push_back(beyond);
  r.has_resolution = true;
  r.ppi_horz = r.ppi_vert = 500;  // Nyquist 9.84 cy/mm: the 9.9 patch was measured but lies above
  KeyFigures k = key_figures(r);
  ASSERT_TRUE(k.has_top);
  EXPECT_EQ(k.top_frequency, 8);
  EXPECT_EQ(k.top_value, 0.4);
  EXPECT_NEAR(k.cycles_per_pixel, 25.4 / 500, 1e-12) << "a scanner run's from its resolution";

  r.has_resolution = false;
  r.camera_scale = 4;  // image frequencies 4 x the target's; Nyquist 4 x 9.84
  // At scale 4 the limit rises to about 39.4 cy/mm in the image, so the 9.9 patch that was
  // excluded above is now the highest one allowed.
  k = key_figures(r);
  EXPECT_EQ(k.top_frequency, 9.9);
  // Solved for the figure itself this is 25.4 / (500 x 4) = 0.0127 cycles per pixel for each cy/mm
  // in the image, a quarter of the scanner's 0.0508.
  EXPECT_NEAR(k.cycles_per_pixel * 4 * 500 / 50.8, 0.5, 1e-12) << "half a cycle per pixel at Nyquist";
  r.ppi_horz = r.ppi_vert = 0;  // a saved camera report holds no resolution
  EXPECT_EQ(key_figures(r).cycles_per_pixel, 0);
}

// One report is changed step by step and judged after each change, so the order of the statements
// matters: a step relies on what the earlier ones set or put back.
TEST(Verdict, PassFailAndNotChecked) {
  Report r = curve({{2, 0.9}, {8, 0.4}});
  r.has_resolution = true;
  r.ppi_horz = r.ppi_vert = 500;
  // Zero says the patches are known to be unclipped. A pass depends on that knowledge, so without
  // this line the kPass expected below would not be certain.
  for (PatchResult& p : r.patches) p.clipped_fraction = 0;
  EXPECT_EQ(verdict_of(r).state, Verdict::kNoCheck);
  EXPECT_EQ(verdict_banner(r).css_class, "");
  r.spec = "PIV";
  EXPECT_EQ(verdict_of(r).state, Verdict::kPass);
  EXPECT_EQ(verdict_banner(r).text, "PASS: all 2 measured patches within the PIV 500 ppi limits");
  r.patches[1].out_of_spec = true;
  EXPECT_EQ(verdict_banner(r).text, "FAIL: 1 of 2 measured patches outside the PIV 500 ppi limits");
  // The second entry only says that the list was cut short. It is not counted as a problem itself,
  // but it turns both counts in the banner into "at least": 1 patch and 1 other problem.
  r.problems = {"V & H Scales Differ by > 2 percent ", "More problems were found, but number exceeds program limits."};
  EXPECT_EQ(verdict_banner(r).text,
            "FAIL: at least 1 of 2 measured patches outside the PIV 500 ppi limits, at least 1 other "
            "specification problem");
  // Back to a report that passes, so that the skew alone decides the next verdicts.
  r.problems.clear();
  r.patches[1].out_of_spec = false;
  // A negative angle shows that the size of the skew counts and not its sign: 3.2 degrees either
  // way is too much for a checked result, while 2.999 below still passes.
  r.skew_signed = -3.2;
  EXPECT_EQ(verdict_of(r).state, Verdict::kNotChecked);
  EXPECT_EQ(verdict_banner(r).css_class, "unchecked");
  r.skew_signed = 2.999;
  EXPECT_EQ(verdict_of(r).state, Verdict::kPass);
  // A lossy scan that would pass is not checked; one outside the limits fails all the same.
  r.lossy_compression = "JPEG";
  EXPECT_EQ(verdict_of(r).state, Verdict::kNotChecked);
  EXPECT_EQ(verdict_banner(r).text,
            "NOT CHECKED: PIV chosen, but lossy JPEG compression alters the measured MTF: the result "
            "is not a certification measurement");
  // The report is still marked as JPEG here, so this also fixes the precedence: a patch outside
  // the limits outranks the reason for not checking.
  r.patches[1].out_of_spec = true;
  EXPECT_EQ(verdict_of(r).state, Verdict::kFail);
}

// A pass needs every measured patch known unclipped; a fail stands on the
// patches outside the limits that are not clipped.
TEST(Verdict, ClippedPatchesAndUnknownClipping) {
  const std::string unknown =
      "the report does not hold the patches' clipped pixels, so a peak read low by clipping cannot be "
      "ruled out (mtf-measure counts them)";
  struct Case {
    const char* name;
    // The cases mark where clipping starts to matter: a fraction of 0.005 is tolerated and the
    // patch still passes, while 0.02 already counts as clipped.
    std::vector<double> clipped;  // per patch at 2, 5, 8 cy/mm; negative: unknown
    std::vector<bool> outside;
    const char* lossy;
    Verdict::State state;
    // Compared word for word, so it also fixes the grammar for one patch or several, and the order
    // when two reasons apply: clipping first, then the lossy compression, joined by a semicolon.
    // Pass and fail carry no reason.
    std::string reason;
  } cases[] = {
      {"none clipped", {0, 0.005, 0}, {false, false, false}, "", Verdict::kPass, ""},
      {"one clipped", {0, 0.03, 0}, {false, false, false}, "", Verdict::kNotChecked,
       "the patch at 5 cy/mm is clipped, so its peak reads low"},
      {"three clipped", {0.02, 0.03, 0.5}, {false, false, false}, "", Verdict::kNotChecked,
       "the patches at 2, 5 and 8 cy/mm are clipped, so their peaks read low"},
      {"fails only where clipped", {0, 0.03, 0}, {false, true, false}, "", Verdict::kNotChecked,
       "the patch at 5 cy/mm is clipped, so its peak reads low"},
      {"fails where not clipped", {0, 0.03, 0}, {false, true, true}, "", Verdict::kFail, ""},
      {"clipped and lossy", {0, 0, 0.03}, {false, false, false}, "JPEG", Verdict::kNotChecked,
       "the patch at 8 cy/mm is clipped, so its peak reads low; lossy JPEG compression alters the "
       "measured MTF: the result is not a certification measurement"},
      {"clipping unknown", {-1, -1, -1}, {false, false, false}, "", Verdict::kNotChecked, unknown},
      {"clipping unknown, outside the limits", {-1, -1, -1}, {true, false, false}, "", Verdict::kFail, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Report r = curve({{2, 0.9}, {5, 0.7}, {8, 0.4}});
    r.spec = "PIV";
    r.lossy_compression = c.lossy;
    // The three vectors run in step with the patches at 2, 5 and 8 cy/mm, so each case must list
    // exactly three values for clipping and three for the limits.
    for (size_t i = 0; i < 3; i++) {
      r.patches[i].clipped_fraction = c.clipped[i];
      r.patches[i].out_of_spec = c.outside[i];
    }
    const Verdict v = verdict_of(r);
    EXPECT_EQ(v.state, c.state);
    EXPECT_EQ(v.reason, c.reason);
    // The clipping, compression and limit marks stay as they were, which shows that without a spec
    // none of them leads to a verdict.
    r.spec = "";
    EXPECT_EQ(verdict_of(r).state, Verdict::kNoCheck) << "no spec, no verdict";
  }
}

TEST(PngImage, EncodesLosslesslyAndShrinksByAreaAverage) {
  RgbImage img;
  img.width = 6;
  img.height = 4;
  // The largest red value is 23 x 10 = 230, so no channel wraps, and all three differ from pixel
  // to pixel. Swapped channels or shifted rows would therefore show in the round trip.
  for (int i = 0; i < 24; i++) {
    img.rgb.push_back((unsigned char)(i * 10));
    img.rgb.push_back((unsigned char)(255 - i));
    img.rgb.push_back((unsigned char)(i % 2 ? 200 : 0));
  }
  const RgbImage back = decode_png(encode_png(img));
  EXPECT_EQ(back.rgb, img.rgb);
  EXPECT_EQ(back.width, 6);
  EXPECT_EQ(back.height, 4);

  const RgbImage small = downscaled(img, 3);  // 2 x 2 input pixels per output pixel
  ASSERT_EQ(small.width, 3);
  ASSERT_EQ(small.height, 2);
  // Output (0,0) averages input pixels 0, 1, 6, 7: red 0, 10, 60, 70; blue 0, 200, 0, 200.
  EXPECT_EQ(small.rgb[0], 35);
  // Red and blue average to whole numbers here. Green would come to 251.5, where the result hangs
  // on how a half is rounded.
  EXPECT_EQ(small.rgb[2], 100);
  EXPECT_EQ(downscaled(img, 10).rgb, img.rgb) << "never enlarges";
  EXPECT_EQ(encode_png(RgbImage()), "");
}

// A picture of several compressed bands: the same file from one thread and
// from several, decoding to the rows given.
TEST(PngImage, BandsJoinIntoOneFileWhateverTheThreads) {
  const int width = 300, height = 501;  // 146 rows a band: four bands, the last short
  // Fills one row of width x 3 bytes and depends on nothing but y, so rows may be asked for in any
  // order, from any thread and more than once. The test itself calls it again below to build the
  // expected picture.
  const PictureRows rows = [](int y, unsigned char* rgb) {
    for (int i = 0; i < width * 3; i++) rgb[i] = (unsigned char)((y * 7 + i * 3) % 256 ^ (i * y >> 5));
  };
  WorkCrew one(1), four(4);
  // The crew's size must not show in the file: bands are cut by rows and not by threads, so the
  // 501 rows give three bands of 146 and one of 63 with either crew.
  const std::string png = encode_png(width, height, rows, four);
  EXPECT_EQ(encode_png(width, height, rows, one), png);
  const RgbImage back = decode_png(png);
  ASSERT_EQ(back.width, width);
  ASSERT_EQ(back.height, height);
  std::vector<unsigned char> want((size_t)width * height * 3);
  for (int y = 0; y < height; y++) rows(y, want.data() + (size_t)y * width * 3);
  // A plain comparison keeps a failure from printing both vectors of 450,900 bytes.
  EXPECT_TRUE(back.rgb == want);
  EXPECT_EQ(encode_png(0, 3, rows, one), "");
}

// Shrinking by uneven factors against the plain mean over each output
// pixel's box of input pixels.
TEST(PngImage, UnevenShrinkingIsTheMeanOfEachBox) {
  struct Case {
    // The longer side becomes max_side and the other follows in proportion, but not below 1: 1 x 9
    // shrunk to 4 would be 0.44 wide and is kept at 1. A picture with no pixels gives 0 x 0.
    int width, height, max_side, want_width, want_height;
  };
  for (const Case& c : {Case{7, 5, 3, 3, 2}, Case{1, 9, 4, 1, 4}, Case{10, 3, 4, 4, 1},
                        Case{0, 5, 3, 0, 0}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    RgbImage in;
    in.width = c.width, in.height = c.height;
    for (int i = 0; i < c.width * c.height * 3; i++) in.rgb.push_back((unsigned char)(i * 37 % 251));
    const RgbImage out = downscaled(in, c.max_side);
    ASSERT_EQ(out.width, c.want_width);
    ASSERT_EQ(out.height, c.want_height);
    // For the empty case both sides are 0, and the loops below do not run, so nothing is divided
    // by the zero sizes.
    ASSERT_EQ(out.rgb.size(), (size_t)out.width * out.height * 3);
    for (int y = 0; y < out.height; y++)
      for (int x = 0; x < out.width; x++)
        for (int ch = 0; ch < 3; ch++) {
          double sum = 0;
          int n = 0;
          // Integer division places the box edges, so the boxes cover every input pixel once
          // without gaps. Five rows shrunk to two have edges at 0, 2 and 5: the first output row
          // averages two input rows, the second three.
          for (int v = y * c.height / out.height; v < (y + 1) * c.height / out.height; v++)
            for (int u = x * c.width / out.width; u < (x + 1) * c.width / out.width; u++, n++)
              sum += in.rgb[((size_t)v * c.width + u) * 3 + ch];
          // Half a step of tolerance allows for rounding the mean to a whole number and for
          // nothing more.
          EXPECT_NEAR(out.rgb[((size_t)y * out.width + x) * 3 + ch], sum / n, 0.5) << x << "," << y;
        }
  }
}

// Palette rows shrink exactly as the same rows mapped to RGB: cells of a
// few pixels, a cell of nearly as many pixels as one packed sum can hold
// (the largest divided through a reciprocal), and cells too large for one,
// along a row or down its rows.
TEST(PngImage, PaletteRowsShrinkAsTheirColours) {
  // All 256 entries are filled, since the indices below can take any byte value. The green value
  // wraps at 256, which is harmless: the test needs varied colours, not particular ones.
  unsigned char palette[256][3];
  for (int i = 0; i < 256; i++)
    palette[i][0] = (unsigned char)(255 - i), palette[i][1] = (unsigned char)(i * 7),
    palette[i][2] = (unsigned char)(i % 3 ? 255 : 0);
  const PackedPalette packed(palette);
  struct Case {
    int width, height, max_side;
  };
  // In the order of the list: cells of a few pixels, at 13 x 7 and 4000 x 3000; one cell of 8,100
  // pixels, close to what a packed sum holds; one of 40,000 pixels, long along the row; and one of
  // 27,000, long down the rows.
  for (const Case& c : {Case{13, 7, 5}, Case{4000, 3000, 1200}, Case{90, 90, 1}, Case{20000, 2, 1},
                        Case{3, 9000, 1}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    RgbImage in;
    in.width = c.width, in.height = c.height;
    std::vector<unsigned char> index((size_t)c.width * c.height);
    for (size_t i = 0; i < index.size(); i++) {
      // Neighbouring pixels get different palette entries, so a cell mixes colours and a pixel
      // missed or counted twice can change its mean.
      index[i] = (unsigned char)(i * 2654435761u >> 13);
      in.rgb.insert(in.rgb.end(), palette[index[i]], palette[index[i]] + 3);
    }
    const ShrinkGrid grid = shrink_grid(c.width, c.height, c.max_side);
    std::vector<unsigned char> out((size_t)grid.width() * grid.height() * 3);
    for (int y = 0; y < grid.height(); y++)
      shrink_indexed_row(grid, y, &index[(size_t)grid.rows[y] * c.width], c.width, packed,
                         &out[(size_t)y * grid.width() * 3]);
    // Equality, not a tolerance: both ways must also round alike, so that a picture does not
    // depend on which of them made it.
    EXPECT_EQ(out, downscaled(in, c.max_side).rgb);
  }
}

// A saved report with one patch for each outcome the page has to show: 1 cy/mm within the limits,
// 5 aliased and well outside (0.400 against 0.513), 9 just outside (0.255 against 0.257), and 12
// beyond Nyquist. The serial number and file name hold <, > and &, which the page must escape.
const char kFailingReport[] =
    "Fri Dec 18 16:50:25 2026\tv6.6\n"
    "Target Serial Number is:\tSN-<42>\n"
    "Image input file name = \tscans/a&b.tif\n"
    "Data input file name = \t\tsine.dat\n"
    "MTF direction = \tHorizontal\n"
    "Scanner resolution (pixels per inch):\tHORZ = 500.000\tVERT = 500.000\n"
    "Target Skew Angle:  HORZ = 0.000  VERT = 0.000   |avg.skew| = 0.000 degrees\n"
    "\nDensity   Tgt     Tgt       Meas.     SmthSpline   LinReg    LinReg\n"
    "Patch   Density   Reflect   ImgGray   ImgGray      ImgGray   Error\n"
    "D01      0.050    0.891     227.000    227.121    227.349    -0.349\n"
    "D02      0.720    0.191      49.000     48.693     48.593     0.407\n"
    "D03      1.900    0.013       3.000      3.112      3.195    -0.195\n"
    "ImgGray-to-TgtReflect curve used: Smoothed Spline (program selected)\n"
    "\nTgt Freq.   Effective     Target       peak MTF\ncy/mm       Freq.         Mod\n"
    " 1.000       1.000        0.600          0.983 \n"
    " 5.000       5.000        0.600          0.400*\n"
    " 9.000       9.000        0.600          0.255 \n"
    "12.000\t\tSampled Beyond Nyquist Frequency\n"
    "\n\t\t\tPROBLEM REPORT\n\nAppendix F spec check applied.\n"
    "Computed MTF at 5.000 cy/mm is outside spec** range of 0.513 - 1.05\n"
    "Computed MTF at 9.000 cy/mm is outside spec** range of 0.257 - 1.05\n\n"
    "**Pertains to Appendix F 500 ppi scanner spec.\n\n"
    "\n         End of Report for scans/a&b.tif\n";

std::string page_of(const Report& r, const PageExtras& extras) {
  std::ostringstream out;
  write_html_page(r, extras, out);
  return out.str();
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// Well-formedness by a real XML parser.
void expect_well_formed(const ScratchDir& dir, const std::string& name, const std::string& text) {
  // The XML parser reads a file, so the text is stored in the scratch folder first. An empty
  // complaint means it was accepted.
  dir.write(name, text);
  EXPECT_EQ(xml_complaints(dir.file(name)), "");
}

TEST(HtmlPage, FailingReportShowsVerdictMarksAndEveryPart) {
  const Report r = parse_reports(kFailingReport).reports.at(0);
  RgbImage pixel;
  pixel.width = pixel.height = 1;
  pixel.rgb = {10, 20, 30};
  PageExtras extras;
  // One pixel is enough to make the page embed a picture, which the data URL check below looks
  // for.
  extras.diagnostic_png = encode_png(pixel);
  const std::string page = page_of(r, extras);
  EXPECT_NE(page.find("<div class=\"banner fail\">FAIL: 2 of 3 measured patches outside the Appendix F "
                      "500 ppi limits</div>"),
            std::string::npos);
  EXPECT_EQ(count(page, "<td class=\"fail\">fail</td>"), 2u);
  // The shorter text also matches the two result cells counted above, so the eight are four cells
  // in each of the two failing rows.
  EXPECT_EQ(count(page, "<td class=\"fail\">"), 2u * 4) << "peak, both limits and the result";
  EXPECT_EQ(count(page, "<td class=\"pass\">pass</td>"), 1u);
  EXPECT_NE(page.find("* aliased"), std::string::npos);
  EXPECT_NE(page.find("beyond the Nyquist frequency"), std::string::npos);
  EXPECT_NE(page.find("id=\"tone-curve\""), std::string::npos);
  EXPECT_NE(page.find("Smoothed Spline (program selected)"), std::string::npos);
  EXPECT_NE(page.find("SN-&lt;42&gt;"), std::string::npos);
  EXPECT_NE(page.find("scans/a&amp;b.tif"), std::string::npos);
  // 1 -> 0.983, 5 -> 0.400: falls to 0.5 at 1 + 4 * 0.483 / 0.583.
  char mtf50[32];
  // Formatted the way the page prints it, this gives "4.31 cy/mm".
  snprintf(mtf50, sizeof mtf50, "%.2f cy/mm", 1 + 4 * 0.483 / 0.583);
  EXPECT_NE(page.find(mtf50), std::string::npos);
  EXPECT_NE(page.find("0.255 at 9.00 cy/mm"), std::string::npos) << "highest patch below Nyquist 9.84";
  EXPECT_NE(page.find("data:image/png;base64,"), std::string::npos);
  // Self-contained and readable without scripts.
  for (const char* banned : {"<script", "<link", "src=\"http", "href=\"http", "url("})
    EXPECT_EQ(page.find(banned), std::string::npos) << banned;
  ScratchDir dir;
  expect_well_formed(dir, "page.html", page);
}

TEST(HtmlPage, EmbeddedPictureIsThePngItWasGiven) {
  const Report r = parse_reports(kFailingReport).reports.at(0);
  RgbImage img;
  img.width = 5;
  img.height = 3;
  for (int i = 0; i < 45; i++) img.rgb.push_back((unsigned char)(i * 5));
  PageExtras extras;
  extras.diagnostic_png = encode_png(img);
  const std::string page = page_of(r, extras);
  // The page takes a picture that is already encoded, so decoding its base64 text must give back
  // the very same bytes, not just the same pixels.
  EXPECT_EQ(embedded_png(page), extras.diagnostic_png);

  // Without picture bytes the page prints the reason in their place.
  extras.diagnostic_png.clear();
  extras.no_picture_why = "not held by a saved report";
  EXPECT_NE(page_of(r, extras).find("not held by a saved report"), std::string::npos);
}

// At 500 ppi a cycle per target mm is 25.4 / 500 cycles per pixel, whatever
// the scale: the camera page gives both units where the run's resolution is
// known, and says why not from a saved report.
TEST(HtmlPage, CameraFiguresInPixelsWhereTheResolutionIsKnown) {
  Report r = curve({{4, 0.9}, {20, 0.4}, {24, 0.3}});  // image frequencies at scale 4
  r.camera_scale = 4;
  r.frequency_label = "Image";
  // Columns and rows differ so that a mix-up shows: with the 1500 columns as picture height, the
  // first patch would read 152 LW/PH instead of 102.
  r.image_cols = 1500;
  r.image_rows = 1000;
  r.ppi_horz = r.ppi_vert = 500;
  PatchResult beyond;
  beyond.beyond_nyquist = true;
  beyond.target_frequency = 12;
  r.patches.push_back(beyond);
  std::string page = page_of(r, PageExtras());
  EXPECT_NE(page.find("<th>cy/px</th><th>LW/PH</th>"), std::string::npos);
  EXPECT_NE(page.find("colspan=\"5\" class=\"text\">sampled beyond"), std::string::npos)
      << "the five columns of measured values this page shows";
  // 4 cy/mm: 0.0508 cy/px, 2 x 0.0508 x 1000 rows = 101.6 LW/PH.
  EXPECT_NE(page.find("<td>4.000</td><td>0.051</td><td>102</td>"), std::string::npos);
  // MTF50 at 4 + 16 x 0.4 / 0.5 = 16.8 cy/mm: 0.21336 cy/px, 426.72 LW/PH.
  EXPECT_NE(page.find("16.80 cy/mm (0.213 cy/px, 427 LW/PH)"), std::string::npos);
  EXPECT_NE(page.find("the picture height is the stored image's rows"), std::string::npos);
  ScratchDir dir;
  expect_well_formed(dir, "camera.html", page);

  // Zero means the resolution is unknown. Both pixel units depend on it, so their columns and the
  // figures in brackets must go together, and a sentence gives the reason.
  r.ppi_horz = r.ppi_vert = 0;
  page = page_of(r, PageExtras());
  EXPECT_EQ(page.find("cy/px"), std::string::npos);
  EXPECT_EQ(page.find("LW/PH"), std::string::npos);
  EXPECT_NE(page.find("need the run's resolution, which a camera report does not hold"),
            std::string::npos);
}

// mtf-measure's own device estimate gets a column of its own, named as not
// certified, with the standard error or why the fit gave none; a page from
// a saved report, which holds no device values, has no such column.
TEST(HtmlPage, DeviceColumnOnlyWhereTheModelHoldsDeviceValues) {
  Report r = curve({{2, 0.9}, {8, 0.4}, {9, 0.3}});
  EXPECT_EQ(page_of(r, PageExtras()).find("Device MTF"), std::string::npos);

  // The patches cover the forms a device cell can take: a value with its standard error, a value
  // alone, and no value but a note that says why.
  r.patches[0].has_device = true;
  r.patches[0].device = 0.91234;
  r.patches[0].device_se = 0.00012;
  r.patches[1].has_device = true;
  r.patches[1].device = 0.405;  // no standard error given
  r.patches[2].device_note = device_fit_reason(DeviceFit::clipped);
  // This row has one wide cell in place of its measured values, yet it still needs a device cell
  // of its own after that, or the row would be one column short.
  PatchResult beyond;
  beyond.beyond_nyquist = true;
  beyond.target_frequency = 12;
  beyond.device_note = device_fit_reason(DeviceFit::beyond_nyquist);
  r.patches.push_back(beyond);
  const std::string page = page_of(r, PageExtras());
  EXPECT_NE(page.find("<th>Device MTF<br/>(sine fit, not certified)</th></tr>"), std::string::npos);
  // The closing row tag is part of the text looked for, so this also fixes the device column as
  // the last one. Values and errors are cut to four decimals: 0.91234 shows as 0.9123 and 0.00012
  // as 0.0001.
  EXPECT_NE(page.find("<td>0.9123<br/><small>&#177;&#160;0.0001</small></td></tr>"), std::string::npos);
  EXPECT_NE(page.find("<td>0.4050</td></tr>"), std::string::npos);
  EXPECT_NE(page.find("<td>&#8211; clipped</td></tr>"), std::string::npos);
  EXPECT_NE(page.find("not measured</td><td>&#8211; beyond Nyquist</td></tr>"), std::string::npos);
  ScratchDir dir;
  expect_well_formed(dir, "device.html", page);
}

TEST(HtmlIndex, OneRowPerScanWithVerdictAndReason) {
  const Report failing = parse_reports(kFailingReport).reports.at(0);
  // A copy of the failing report without its spec and its marks, which gives the index a row with
  // the verdict "none".
  Report clean = failing;
  clean.spec = "";
  for (PatchResult& p : clean.patches) p.out_of_spec = false;
  // The entries point at the reports above, so those must live until the index is written. A null
  // report marks a scan that was not measured; it has no page to link to, and its last field gives
  // the reason.
  const std::vector<IndexEntry> entries = {
      {"a&b.tif", &failing, "a_b.html", ""},
      {"c.tif", &clean, "c.html", ""},
      {"broken.tif", nullptr, "", "cannot open broken.tif"},
  };
  std::ostringstream out;
  write_html_index("batch <1>", entries, out);
  const std::string page = out.str();
  EXPECT_NE(page.find("<a href=\"a_b.html\">a&amp;b.tif</a>"), std::string::npos);
  EXPECT_NE(page.find("<a href=\"c.html\">c.tif</a>"), std::string::npos);
  EXPECT_NE(page.find("<b>fail</b>: 2 of 3"), std::string::npos);
  EXPECT_NE(page.find("<b>none</b>: no spec check"), std::string::npos);
  EXPECT_NE(page.find("<b>error</b>: not measured: cannot open broken.tif"), std::string::npos);
  // Verdicts with no scans are listed too, and the five counts add up to the number of scans: 0 +
  // 1 + 0 + 1 + 1 = 3.
  EXPECT_NE(page.find("3 scans: 0 pass, 1 fail, 0 not_checked, 1 none, 1 error."), std::string::npos);
  ScratchDir dir;
  expect_well_formed(dir, "index.html", page);
}

}  // namespace
