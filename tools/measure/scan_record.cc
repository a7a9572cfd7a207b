/*
 * Carries a ScanRecord from one process to another as lines of a key, a space and the values.
 * append_scan_record() adds to the file, so separate calls can write the error, the corners and
 * the results as each becomes known, and read_scan_record() takes the keys in whatever order they
 * come. Unknown keys are skipped, missing ones leave the defaults, and patch and problem lines add
 * up in file order. A text value must hold no line break, as what follows it would be read as a
 * new key.
 */
#include "scan_record.h"

#include <cstdio>
#include <fstream>
#include <sstream>

// Numbers are written with 17 significant digits so that doubles come back
// unchanged; text values take the rest of their line.
bool append_scan_record(const std::string& path, const ScanRecord& r, bool with_corners,
                        bool with_results) {
  FILE* f = fopen(path.c_str(), "a");
  if (!f) return false;
  if (!r.error.empty()) fprintf(f, "error %s\n", r.error.c_str());
  if (with_corners && r.have_corners) {
    fprintf(f, "located %d\ncorners", r.located ? 1 : 0);
    for (double c : r.corners) fprintf(f, " %.17g", c);
    // An empty rotation is written as "-", which the reader turns back into "".
    fprintf(f, "\ndirection %c\nrotation %s\n", r.direction, r.rotation.empty() ? "-" : r.rotation.c_str());
  }
  if (with_results) {
    fputs("finished 1\n", f);
    for (const PatchJudgement& p : r.patches)
      fprintf(f, "patch %d %.17g %.17g %d %d %.17g %.17g %ld %ld %ld %s\n", p.judged ? 1 : 0, p.low,
              p.high, p.pass ? 1 : 0, p.device ? 1 : 0, p.device_mtf, p.device_mtf_se,
              p.area_pixels, p.dark_clipped, p.light_clipped, p.device_note.c_str());
    fprintf(f, "resolution %.17g %.17g %.17g\ntop_gray %d\nskew %.17g\n", r.ppi_horz, r.ppi_vert,
            r.scale, r.top_gray, r.skew_deg);
    if (!r.lossy.empty()) fprintf(f, "lossy %s\n", r.lossy.c_str());
    if (!r.diagnostic_image.empty()) fprintf(f, "diagnostic %s\n", r.diagnostic_image.c_str());
    if (!r.picture_error.empty()) fprintf(f, "picture_error %s\n", r.picture_error.c_str());
    for (const std::string& line : r.problems) fprintf(f, "problem %s\n", line.c_str());
  }
  // Buffered output may fail only when it is flushed, so the result of fclose() counts as well.
  return fclose(f) == 0;
}

ScanRecord read_scan_record(const std::string& path) {
  ScanRecord r;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const size_t space = line.find(' ');
    const std::string key = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    std::istringstream v(rest);
    if (key == "error") {
      r.error = rest;
    } else if (key == "located") {
      r.located = rest == "1";
    } else if (key == "corners") {
      for (double& c : r.corners) v >> c;
      // All six numbers must parse: a line cut short leaves have_corners false.
      r.have_corners = !v.fail();
    } else if (key == "direction") {
      r.direction = rest.empty() ? 0 : rest[0];
    } else if (key == "rotation") {
      r.rotation = rest == "-" ? "" : rest;
    } else if (key == "finished") {
      r.finished = true;
    } else if (key == "patch") {
      PatchJudgement p;
      int judged = 0, pass = 0, device = 0;
      v >> judged >> p.low >> p.high >> pass >> device >> p.device_mtf >> p.device_mtf_se >>
          p.area_pixels >> p.dark_clipped >> p.light_clipped;
      p.judged = judged != 0;
      p.pass = pass != 0;
      p.device = device != 0;
      // The note comes last on its line because it may hold spaces. When there is none, getline
      // fails and the note stays empty.
      std::getline(v >> std::ws, p.device_note);
      r.patches.push_back(p);
    } else if (key == "resolution") {
      v >> r.ppi_horz >> r.ppi_vert >> r.scale;
    } else if (key == "top_gray") {
      v >> r.top_gray;
    } else if (key == "lossy") {
      r.lossy = rest;
    } else if (key == "skew") {
      v >> r.skew_deg;
    } else if (key == "diagnostic") {
      r.diagnostic_image = rest;
    } else if (key == "picture_error") {
      r.picture_error = rest;
    } else if (key == "problem") {
      r.problems.push_back(rest);
    }
  }
  return r;
}
