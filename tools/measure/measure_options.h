// The command line of mtf-measure, and what it means for one run of the
// core: mtf's option letters and the answers mtf would read for them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/image_budget.h"

struct MeasureOptions {
  std::vector<std::string> scans;  // scans and folders of scans, in command-line order
  bool recursive = false;          // -r: the sub-folders of a folder given too
  std::string data_file;           // --data: one data file for every scan; "" beside each scan
  bool corners_given = false;      // --corners given; else every scan's target is located
  double corners[6] = {};          // XUL, YUL, XUR, YUR, XLL, YLL in mtf's convention
  char direction = 0;              // --direction: 'H' or 'V'; 0 when not given
  std::string rotation;            // --rotation: 0, 9, -9 or 1; "" when not given
  std::string letters;             // mtf's option letters, --options first, then the flags'
  int curve = -1;                  // --curve: the answer to option c; -1 when not given
  unsigned printer_ppi = 0;        // --printer: the answer to option p; 0 when not given
  std::string camera;              // --camera: "FL DISTANCE" or "SCALE" as mtf reads it
  bool raw = false;                // --raw given
  unsigned raw_cols = 0, raw_rows = 0, raw_header = 0;
  int jobs = 0;                    // -j: scans at once; 0 means the number of processors
  unsigned timeout = 600;          // --timeout: seconds one scan may take; 0 for no limit
  uint64_t max_pixels = kDefaultMaxPixels;  // --max-pixels: the largest scan read
  // --memory-limit: bytes of address space a scan's process may add to the
  // batch's own; 0 for no limit. The default leaves room for the largest
  // scan mtf takes, 32767 pixels a side at 16 bits (bench/memory_limit).
  unsigned long long memory_limit = 16ULL << 30;
  std::string out_dir = "mtf-results";
  bool keep = false;               // --keep: the earlier batches' scans stay in the output folder
  bool html = true;                // --html (default), --no-html: the report pages
};

// Reads the command line. A wrong one ends the program with a message naming
// the flag and status 2; --help and --version end it with status 0: both
// raise ProgramEnd (base/mtfexit.h) for the caller's outermost frame.
MeasureOptions parse_measure_options(int argc, char** argv);

// What mtf reads on standard input for these options, up to and including
// the "n" that ends its session after one image; raw_scan when mtf will ask
// for the raw geometry.
std::string mtf_answers(const MeasureOptions& o, bool raw_scan);
