// The locator's refusals, phrased alike for both kinds of target.
#include "locate/refusal.h"

#include <cmath>

// `the` opens the lines about a target that was recognised but cannot be used; the other cases
// word their own.
std::string refusal_line(Miss why, bool bar, const std::string& image, const std::string& datafile,
                         const std::string& detail) {
  const std::string kind = bar ? "bar" : "sine";
  const std::string the = image + ": the " + kind + " target of " + datafile;
  // There is no default label, so a compiler can warn when a Miss is added without its line. The
  // return after the switch serves a value outside the enum.
  switch (why) {
    case Miss::no_target:
      return image + ": no " + kind + " target of " + datafile + " found" +
             (bar ? "" : " (no four corner patches with its density patches)");
    case Miss::unfitted:
      return image + ": no " + kind + " target of " + datafile +
             " found (its edges could not be fitted)";
    case Miss::cut:
      return the + " is cut by the image edge";
    case Miss::mirrored:
      return the +
             " is seen mirrored (a scan flipped, transposed or taken through the back); "
             "store it the right way round";
    case Miss::two:
      return image + ": two targets found; crop the scan to one (each agrees with " + datafile +
             ")";
    case Miss::scale:
      return the + " is drawn at a scale the data file does not fit (" + detail + ")";
  }
  return image + ": no target found";
}

// A maps (width, height) to the corner opposite the origin, so its distance from A's centre is
// half the diagonal in pixels. At 10 pixels/mm a 100 x 50 mm target gives hypot(500, 250), about
// 559 pixels. Only A sets this limit, so swapping maps of different scale can change the answer.
bool apart(const TargetModel& m, const Affine& A, const Affine& B) {
  double ac, ar, bc, br, ec, er;
  A.apply(m.width / 2, m.height / 2, &ac, &ar);
  B.apply(m.width / 2, m.height / 2, &bc, &br);
  A.apply(m.width, m.height, &ec, &er);
  return std::hypot(bc - ac, br - ar) > std::hypot(ec - ac, er - ar);
}
