// The three fixed texts of the console: the start-up banner, the help text
// and the data-rights notice. All go to standard error.
#include "driver/notices.h"

#include <cstdio>

#include "base/version.h"

// The count is of table entries, not of printed lines: one entry may hold several lines, or only
// part of one. A caller has to pass no more than the table holds, and each entry must point to a
// terminated string. A count of zero prints nothing.
static void put_lines(const char* const* lines, int count) {
  // fputs adds no line ending, so each entry brings its own. It also takes the text literally: the
  // help text's "2.5% of Nyquist" would be read as a conversion if the entry were passed to
  // fprintf as its format.
  for (int i = 0; i < count; i++) fputs(lines[i], stderr);
}

// Builds a closed box of 15 rows from two repeated strings and three text rows. Each text row
// carries its own left and right border, so its padding has to be kept in step with the box width
// by hand.
void print_development_notice() {
  // This row sets the box width of 56 columns. Changing it means changing the blank row and the
  // padding of the three text rows as well, or the right border is no longer straight.
  static const char kStars[] = "********************************************************\n";
  static const char kEmpty[] = "*                                                      *\n";
  fputs("\n\n\n\n", stderr);
  fputs(kStars, stderr);
  for (int i = 0; i < 4; i++) fputs(kEmpty, stderr);
  // The padding makes up the width: 1 star, 21 blanks, 7 letters, 26 blanks and 1 star give 56. A
  // longer name has to take its extra columns from the blanks.
  fputs("*                     Vantrel                          *\n", stderr);
  fputs(kEmpty, stderr);
  // The tab absorbs the varying length of the version. With tab stops every 8 columns, V stands in
  // column 23 and a version of 5 characters ends in column 28; the tab then moves on to column 33,
  // and 23 blanks put the star in column 56. This holds for 1 to 8 characters; a ninth pushes the
  // star 8 columns to the right.
  fprintf(stderr, "*                     V%s\t                       *\n", kMtfVersion);
  fputs(kEmpty, stderr);
  fputs("*        Developed by the mtf imaging-quality team     *\n", stderr);
  for (int i = 0; i < 4; i++) fputs(kEmpty, stderr);
  fputs(kStars, stderr);
  // The bottom border has already ended its own line, so these six line ends leave six empty rows
  // below the box.
  fputs("\n\n\n\n\n\n", stderr);
}

// A line ending in "[+]" in the help layout is followed by a separator " \n";
// here the separators are written out in place.
void print_help() {
  // clang-format off
  static const char* const kHelp[] = {
      "*************** HELP ***************\n", " \n",
      "a \tOutput average MTF (in addition to peak MTF)\n",
      "    Average MTF - average of all sample modulations, per frequency\n",
      "    Peak MTF - selects highest modulation sample, per frequency\n",
      "    A sample modulation is computed from an adjacent peak/valley pair in\n",
      "    target reflectance space.\n", " \n",
      "b \tAuto refine input corner coordinates\n",
      "    Assumes user input corner coords are apprx., refines them to exact corner \n",
      "    coords.\n", " \n",
      "c \tSelect I/O curve fit type for sine tgt (instead of autofit)\n",
      "    Options for curve fit (target reflectance vs. image gray):\n",
      "    Piecewise linear fit - different straight line between every 2 adjacent \n",
      "                           data points;\n",
      "                           (usually a last resort) \n",
      "    Linear regression - single straight line over all data points.\n",
      "    Smoothed spline - local cubic splines through smoothed data points.\n",
      "    Unsmoothed spline - local cubic splines through all data points; \n",
      "                        if poor fit, auto reverts to S-curve fit.\n",
      "    S-curve - nonlinear regression fit to a logistics S shaped curve.\n",
      "    If program selects curve (no option c), then: \n",
      "       If Not a printer, best curve is fit, in chi-squared sense, from above \n",
      "       options (but excluding piecewise linear fit) \n",
      "       If printer, S curve is fit. \n", " \n",
      "d \tCreate diagnostic image (imagename_box.tif)\n",
      "    Creates same size copy of original image in raw format, overlayed with \n",
      "    measurement locations; verifies dimensional data in InputDataFile and \n",
      "    auto corner coords, if applied.\n", " \n",
      "e \tVerbose output\n",
      "    Prints statistics (sine & density patches), sample modulations, & tabulates\n",
      "    I/O curve.\n", " \n",
      "f \tReverse image polarity\n",
      "    Reverse image polarity before processing; occasionally needed so program \n",
      "    reads pure white as gray=255, not gray=0 (original image file not changed).\n", " \n",
      "g \tDigital camera assessment\n",
      "    User inputs focal length & distance-to-target, or, independently computed \n",
      "    scale (scale = target width / width at sensor image plane).\n",
      "    Use digital image size as output by camera (not enlarged or reduced).\n",
      "    A color image must be converted to grayscale before input to program.\n", " \n",
      "j \tCompare output to Zorvic's PIV spec\n",
      "    option affects printout content, not actual computations.\n", " \n",
      "k \tCompare output to Zorvic's App. F spec\n",
      "    option affects printout content, not actual computations.\n", " \n",
      "p \tPrinter MTF assessment\n",
      "    Assumes that: \n",
      "     supplied digital sine target (K3/4wave.tif) is printed to hardcopy,\n",
      "     hardcopy print is  scanned via scanner to produce digital image, \n",
      "     digital image is input to vantrel program, \n",
      "     MTF output of vantrel is divided by scanner MTF, resulting in printer MTF.\n", " \n",
      "Bar Target Processing\n",
      " Input data file:\n",
      "   'b' replaces 's' in 2nd line of each frequency data set\n",
      "   no density patches in data file \n",
      "   If system I/O is nonlinear, add nonlinearity table.\n",
      "   After last bar pattern info, put {input_val output_grey} pairs\n",
      "   per line. Linear interpolation will be used between. E.g.\n",
      "\t 0.1 \t 5.0\n\t 0.12 \t 7.\n\t 0.16 \t 9.\n\t . \t .\n\t . \t .\n\t . \t .\n\t 1.0 \t 255.\n",
      " Locating corner points of target image:\n",
      "   fit an imaginary rectangle to the displayed image, such that each of the \n",
      "   rectangle's 4 sides coincides with the outer edge of the outermost bar \n",
      "   along each side, then UL,UR,LL corners of rectangle are the coordinates\n",
      " Normalization: \n",
      "   divide program output modulations by W to get system CTF, \n",
      "   W = modulation of very low freq. bar (< 2.5% of Nyquist freq.) \n", " \n",
      " \n",
      "More detail in: \n",
      "  docs/target-data-file.md (writing a target data file)\n",
      "  docs/reading-the-report.md (the report and its problem lines)\n",
      "  mtf(1), the manual page (run options and command line)\n",
      " \n",
  };
  // clang-format on
  put_lines(kHelp, sizeof kHelp / sizeof kHelp[0]);
}

// Works like the help text: a fixed table handed to put_lines(), which writes the entries in table
// order.
void print_data_rights_notice() {
  // It has to be static because the table below is static and stores its address. An automatic
  // array would be gone after the first call, while the table kept pointing to it on later ones.
  static const char kStars[] =
      "*******************************************************************************\n";
  // Neighbouring literals without a comma join into one string, so a whole paragraph is a single
  // entry; the first one is five source lines but counts once. The commas around kStars cannot be
  // dropped, since a variable does not join with a literal.
  static const char* const kNotice[] = {
      "\n\n",
      kStars,
      "                              DATA RIGHTS NOTICE\n",
      "\n",
      "This software was developed by the mtf imaging-quality team for the\n"
      "laboratories and individuals who assess the sharpness of scanners, digital\n"
      "cameras and printers. It is provided under the project's open data-rights\n"
      "clause: every recipient holds unlimited rights to use, copy, modify and\n"
      "disclose it.\n",
      " \n",
      "Redistribution and use in source and binary forms, with or without\n"
      "modification, are permitted provided that the following conditions are met:\n"
      "  1. Redistributions of source code retain this notice in full.\n"
      "  2. Redistributions in binary form reproduce this notice in the\n"
      "     documentation and other materials provided with the distribution.\n",
      " \n",
      "THIS SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR\n"
      "IMPLIED, INCLUDING THE WARRANTIES OF MERCHANTABILITY AND FITNESS FOR A\n"
      "PARTICULAR PURPOSE. IN NO EVENT SHALL THE AUTHORS BE LIABLE FOR ANY CLAIM,\n"
      "DAMAGES OR OTHER LIABILITY ARISING FROM THE USE OF THIS SOFTWARE OR OF ITS\n"
      "RESULTS.\n",
      " \n",
      kStars,
      "                         PROGRAM DEVELOPMENT CREDITS\n",
      "  Measurement, tone curves and aliasing test: the mtf imaging-quality team\n",
      "  Target generator and test images: the mtf imaging-quality team\n",
      " \n",
      kStars,
      " \n",
  };
  // The count follows the table when entries are added or removed: 17 pointers of 8 bytes give 136
  // / 8 = 17. This works only on the array itself; a pointer to it would yield the size of one
  // pointer instead.
  put_lines(kNotice, sizeof kNotice / sizeof kNotice[0]);
}
