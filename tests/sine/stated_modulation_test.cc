// The data file's sine modulations judged by the peaks they give.
#include "sine/stated_modulation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each row holds patches as frequency, modulation, peak MTF and whether there is a peak, then the
// exact messages expected.
TEST(StatedModulation, ImplausibleOnesAreNamed) {
  struct Case {
    const char* name;
    std::vector<StatedSine> patches;
    std::vector<std::string> want;
  };
  // Only the lowest frequency's peak is held to the 1.2 limit: 1.15 at 2 cy/mm passes and the 1.3
  // at 6 is ignored, while 1.967 at 1 is named although it is listed second. Modulations under
  // 0.05 share one message that counts the others. A patch whose flag is false is skipped, even
  // with modulation 0 or peak 2.
  const std::vector<Case> cases = {
      {"right modulation", {{1, 0.6, 0.983, true}, {5, 0.6, 0.659, true}}, {}},
      {"sharpened camera", {{2, 0.6, 1.15, true}, {6, 0.6, 1.3, true}}, {}},
      {"0.3 for 0.6",
       {{5, 0.3, 1.318, true}, {1, 0.3, 1.967, true}},
       {"the data file's modulation 0.3 at 1 cy/mm is implausible: it gives the lowest frequency "
        "a peak MTF of 1.967, above 1.2; check the data file's modulations"}},
      {"near zero",
       {{1, 1e-9, 590075444.697, true}, {2, 1e-9, 5e8, true}, {3, 1e-9, 4e8, true}},
       {"the data file's modulation 1e-09 at 1 cy/mm (and at 2 more patches) is implausible: below "
        "0.05; check the data file's modulations"}},
      {"one low beside plausible ones",
       {{1, 0.6, 0.98, true}, {4, 0.01, 40, true}},
       {"the data file's modulation 0.01 at 4 cy/mm is implausible: below 0.05; check the data "
        "file's modulations"}},
      {"beyond Nyquist has no peak",
       {{1, 0.6, 0.98, true}, {12, 0, 0, false}, {0.5, 0.6, 2, false}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(modulation_problems(c.patches), c.want);
  }
}

}  // namespace
