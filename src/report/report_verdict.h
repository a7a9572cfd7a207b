// The verdict of a report against the specification it was checked with,
// and the figures people quote from an MTF curve.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "report/report_model.h"

struct Verdict {
  enum State {
    kNoCheck,     // no specification check applied
    kNotChecked,  // a check was chosen but not applied (printer, skew), or its pass cannot
                  // stand (clipped patches, lossy compression, clipping unknown)
    kPass,
    kFail,
  };
  State state = kNoCheck;
  int measured = 0;                 // patches with a value
  int failing = 0;                  // patches outside the limits
  std::vector<std::string> others;  // other specification problems (resolution, scales, tone)
  bool list_cut = false;            // the problem list overflowed: the counts are lower bounds
  std::string reason;               // kNotChecked: why not, clauses ("the limits are not ...")
                                    // joined by "; "
};

// A spec asked of a scan is not checked where a pass would not stand: a
// measured patch clipped (its peak reads low), a patch whose clipping is
// unknown (mtf's report alone does not hold it), a scan stored with lossy
// compression. A fail stands on the patches outside the limits that are not
// clipped, and on the other specification problems; one that only clipped
// patches show is not checked either.
Verdict verdict_of(const Report& report);

// What lossy compression means for the measurement, one clause naming the
// compression; "" for a scan not known to be stored lossily.
std::string lossy_note(const Report& report);

// The verdict's word in every companion output: "none", "not_checked",
// "pass" or "fail"; a scan that could not be measured has kErrorVerdict.
const char* verdict_word(Verdict::State state);
extern const char kErrorVerdict[];

// Where the peak values first fall to a level, by linear interpolation
// between neighbouring measured patches.
struct Crossing {
  enum State { kNotReached, kBelowFirst, kAt };
  State state = kNotReached;
  double frequency = 0;  // kAt: image frequency, cycles/mm; kBelowFirst: the lowest patch's
};

struct KeyFigures {
  Crossing mtf50, mtf10;         // peak falls to 0.5 and to 0.1
  bool has_top = false;          // a measured patch below the Nyquist frequency exists
  double top_frequency = 0;      // the highest such patch (all measured ones when Nyquist is unknown)
  double top_value = 0;          // its peak value
  double cycles_per_pixel = 0;   // cycles/pixel per cycle/mm of image frequency, with a known
                                 // resolution (the corners give it), else 0
  double line_widths_per_height = 0;  // LW/PH per cycle/mm: two line widths a cycle over the
                                      // picture height, the stored image's rows whatever the
                                      // direction; 0 without cycles per pixel or the rows
};

// The same for (image frequency, value) points taken in the order given.
Crossing crossing(const std::vector<std::pair<double, double>>& points, double level);
Crossing crossing(const Report& report, double level);
KeyFigures key_figures(const Report& report);
