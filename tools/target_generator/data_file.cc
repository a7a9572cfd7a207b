// Target data file writer: header, one block per patch, and for bar targets
// an optional input/output table after the last pattern.
#include "target_generator/data_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

// Writes a target description as plain text with one value per line, where position alone gives a
// value its meaning, so the order of the prints is the format. Header values come first, then a
// block per patch whose kind letter tells which values end it, then the optional table.
static char type_letter(PatchKind k) {
  switch (k) {
    case PatchKind::corner:
      return 'c';
    case PatchKind::density:
      return 'd';
    case PatchKind::sine:
      return 's';
    case PatchKind::bar:
      return 'b';
  }
  return '?';
}

std::string write_data_file(const std::string& path, const TargetDesign& t, double printer_ppi,
                            const std::vector<std::pair<double, double>>& nonlinear) {
  FILE* f = fopen(path.c_str(), "w");
  if (!f) return "cannot create " + path + ": " + strerror(errno);
  // At 1000 ppi len is 2: a 10 mm patch at 4 cycles/mm is written as 20 mm at 2 cycles/mm, still
  // 40 cycles across.
  const double len = printer_ppi > 0 ? printer_ppi / 500.0 : 1.0;
  fprintf(f, "# Target data file written by mtf-target.\n");
  if (printer_ppi > 0)
    fprintf(f,
            "# Digital target for printing at %g ppi: lengths and frequencies are\n"
            "# given as if printed at 500 ppi.\n",
            printer_ppi);
  for (const std::string& line : t.upright_description) fprintf(f, "%s\n", line.c_str());
  fprintf(f, "%s\n%zu\n%.4f\n%.4f\n", t.serial.c_str(), t.patches.size(), t.width * len,
          t.height * len);
  for (const Patch& p : t.patches) {
    fprintf(f, "#\n%s\n%c\n%.4f\n%.4f\n%.4f\n%.4f\n", p.name.c_str(), type_letter(p.kind),
            p.x * len, p.y * len, p.w * len, p.h * len);
    if (p.kind == PatchKind::corner || p.kind == PatchKind::density)
      fprintf(f, "%.2f\n", p.density);
    else
      fprintf(f, "%.4f\n%.6g\n", p.modulation, p.frequency / len);
  }
  if (t.bar_target && !nonlinear.empty()) {
    fprintf(f, "# Input value and output gray of the imaging system.\n");
    for (const auto& pair : nonlinear) fprintf(f, "%.4f %.3f\n", pair.first, pair.second);
  }
  // Closing flushes buffered text, so a full disk may show up only here.
  return fclose(f) == 0 ? "" : "cannot write " + path;
}
