// Numbers are shown as the report prints them (three decimals); the
// figures derived here say how they were derived. Print styles keep each
// section on one A4 page where it fits and drop the screen's background.
#include "report/html_page.h"

#include <cctype>
#include <cstdio>
#include <functional>
#include <sstream>
#include <vector>

#include "device_mtf/device_mtf.h"
#include "image/diagnostic_image.h"
#include "report/companion_problems.h"
#include "report/report_limits.h"
#include "report/report_plot.h"
#include "report/report_verdict.h"
#include "report/scan_title.h"
#include "report/svg_chart.h"
#include "report/tone_plot.h"
#include "sine/clipping.h"

// page_style builds these into the style sheet. The banner sets white text on its colours, whereas
// the cell tints are pale because dark text stands on them.
const char kBannerPassColour[] = "#1b7f3b";
const char kBannerFailColour[] = "#b71c1c";
const char kBannerUncheckedColour[] = "#616161";
const char kFailCellColour[] = "#ffdddd";
const char kPassCellColour[] = "#e1f2e4";
const char kErrorCellColour[] = "#fff0c4";

// The batch index uses this style sheet too, so a change here shows on both kinds of page. The
// first literal is wrapped in std::string because two plain character pointers cannot be joined
// with +. A td.pass cell gets only green text; the pale background needs the verdict class as
// well. The print rules ask for exact colours, since browsers commonly drop backgrounds on paper.
std::string page_style() {
  return std::string(
    "body{font-family:sans-serif;color:#222;margin:0 auto;max-width:190mm;padding:6mm;line-height:1.35}\n"
    "h1{font-size:20px;margin:0 0 8px}h2{font-size:16px;margin:18px 0 6px;border-bottom:1px solid #ccc}\n"
    ".banner{padding:10px 14px;border-radius:4px;font-size:18px;font-weight:bold;color:#fff;margin:8px 0}\n"
    ".banner.pass{background:") + kBannerPassColour + "}.banner.fail{background:" + kBannerFailColour +
         "}.banner.unchecked{background:" + kBannerUncheckedColour + "}\n"
    ".banner small{display:block;font-size:13px;font-weight:normal}\n"
    "table{border-collapse:collapse;font-size:13px;margin:4px 0}\n"
    "th,td{border:1px solid #bbb;padding:2px 4px;text-align:right}th{background:#eee}\n"
    "td.text,th.text{text-align:left}\n"
    "td.fail{background:" + kFailCellColour + ";color:#8b0000;font-weight:bold}td.pass{color:#1b5e20}\n"
    "td.verdict.pass{background:" + kPassCellColour + "}td.error{background:" + kErrorCellColour +
         ";color:#5d4300}\n"
    "dl.facts{display:grid;grid-template-columns:max-content auto;gap:1px 12px;font-size:13px;margin:0}\n"
    "dl.facts dt{font-weight:bold}dl.facts dd{margin:0;overflow-wrap:anywhere}\n"
    "p.path{font-size:12px;color:#555;margin:0 0 8px;overflow-wrap:anywhere}\n"
    "svg{width:100%;height:auto;max-width:760px;display:block}\n"
    "img.diagnostic{max-width:100%;box-sizing:border-box;border:1px solid #bbb}\n"
    "ul.key{list-style:none;padding:0;margin:4px 0;font-size:12px}\n"
    ".swatch{display:inline-block;width:12px;height:12px;margin-right:6px;vertical-align:-1px;"
    "border:1px solid #777}\n"
    "ul.problems{font-family:monospace;font-size:12px}ul.problems li{white-space:pre-wrap}\n"
    "p.note{font-size:12px;color:#555}\n"
    "p.warning{font-weight:bold;color:#8a4b00;border-left:4px solid #e39b00;padding-left:8px}\n"
    "section{break-inside:avoid}\n"
    "@page{size:A4;margin:12mm}\n"
    "@media print{body{padding:0;max-width:none}table.patches{font-size:12px}.banner{-webkit-print-color-adjust:exact;"
    "print-color-adjust:exact}td,.swatch{-webkit-print-color-adjust:exact;print-color-adjust:exact}"
    "a{color:inherit;text-decoration:none}}\n";
}

namespace {

std::string f3(double v) {
  char buf[40];
  snprintf(buf, sizeof buf, "%.3f", v);
  return buf;
}

// `format` must hold exactly one floating-point conversion, such as "%.2f", as it goes to snprintf
// with a single double.
std::string fmt(const char* format, double v) {
  char buf[64];
  snprintf(buf, sizeof buf, format, v);
  return buf;
}

// A value of the page, with the short note a value above 1 carries: no
// device passes on more modulation than it is given, so above 1 it was
// sharpened, or the target's modulation is above what its data file says.
std::string value_text(const char* format, double v) {
  // The unrounded value is compared, so 1.0004 prints as 1.000 and still carries the note.
  // patch_cells searches the cell for the class name above-one to decide on the table's footnote,
  // so both places must use the same name. The result is markup and must not be escaped.
  return fmt(format, v) + (v > 1 ? "<br/><small class=\"above-one\">above 1</small>" : "");
}

// The cast keeps toupper defined for a char that is negative.
std::string upper_first(std::string s) {
  if (!s.empty()) s[0] = (char)toupper((unsigned char)s[0]);
  return s;
}

// Without a resolution there is no class to name, so the spec stands alone; it may be empty, and
// callers that build a sentence around it test for that first.
std::string class_name(const Report& r) {
  return r.has_resolution && !r.spec.empty() ? r.spec + " " + std::to_string(r.resolution_class()) + " ppi"
                                             : r.spec;
}

// Only the value is escaped, so pass it as plain text, and give a name that is already fit for
// HTML.
void fact(std::ostream& out, const char* name, const std::string& value) {
  out << "<dt>" << name << "</dt><dd>" << xml_escape(value) << "</dd>\n";
}

// Resolution, camera scale, printer and tone curve get a row only where they apply. The other rows
// are written even if their value is empty.
void facts(const Report& r, std::ostream& out) {
  out << "<section><h2>Measurement</h2>\n<dl class=\"facts\">\n";
  fact(out, "Image", scan_path(r.image_file));
  fact(out, "Target data file", r.data_file);
  fact(out, "Target serial number", r.serial_number);
  fact(out, "Date", r.date + " (mtf v" + r.version + ")");
  if (r.has_resolution)
    fact(out, "Resolution", "HORZ " + f3(r.ppi_horz) + " ppi, VERT " + f3(r.ppi_vert) + " ppi");
  if (r.camera_scale > 0) fact(out, "Target-to-image scale", fmt("%.1f", r.camera_scale) + " (camera)");
  if (r.printer) fact(out, "Assessment", "printer");
  fact(out, "Skew", "HORZ " + f3(r.skew_horz) + ", VERT " + f3(r.skew_vert) + ", average " +
                        f3(r.skew_signed) + " degrees (positive: turned clockwise)");
  fact(out, "Direction", r.direction);
  fact(out, "Target", r.bar_target ? "bar patterns (CTF)" : "sine patches (MTF)");
  if (!r.bar_target) fact(out, "Tone curve used", r.curve.empty() ? "none named" : r.curve);
  fact(out, "Specification", r.spec.empty() ? "no spec check applied" : class_name(r) + " check applied");
  const Verdict v = verdict_of(r);
  fact(out, "Verdict", std::string(verdict_word(v.state)) + (v.reason.empty() ? "" : ": " + v.reason));
  out << "</dl></section>\n";
}

// A frequency in cycles/mm, and in cycles/pixel and line widths per picture
// height where those are known.
std::string frequency_text(double f, const KeyFigures& k) {
  // The picture height is looked at only once the pixel scale is known, so LW/PH does not appear
  // without cy/px. With a cycles_per_pixel of 0.0508, 5 cy/mm reads "5.00 cy/mm (0.254 cy/px".
  std::string s = fmt("%.2f", f) + " cy/mm";
  if (k.cycles_per_pixel > 0) {
    s += " (" + fmt("%.3f", f * k.cycles_per_pixel) + " cy/px";
    if (k.line_widths_per_height > 0)
      s += ", " + fmt("%.0f", f * k.line_widths_per_height) + " LW/PH";
    s += ")";
  }
  return s;
}

// Returns plain text, which callers escape, unlike the index page's cells. For kBelowFirst the
// frequency is only an upper bound: the curve was already under the level at the lowest patch.
std::string crossing_text(const Crossing& c, const KeyFigures& k) {
  switch (c.state) {
    case Crossing::kNotReached: return "not reached";
    case Crossing::kBelowFirst: return "below the lowest patch (" + frequency_text(c.frequency, k) + ")";
    case Crossing::kAt: return frequency_text(c.frequency, k);
  }
  return "";
}

void key_figure_section(const Report& r, std::ostream& out) {
  const KeyFigures k = key_figures(r);
  const std::string q = r.bar_target ? "CTF" : "MTF";
  out << "<section><h2>Key figures</h2>\n<table>\n";
  out << "<tr><th class=\"text\">Peak " << q << " falls to 0.5 (" << q << "50)</th><td>"
      << xml_escape(crossing_text(k.mtf50, k)) << "</td></tr>\n";
  out << "<tr><th class=\"text\">Peak " << q << " falls to 0.1 (" << q << "10)</th><td>"
      << xml_escape(crossing_text(k.mtf10, k)) << "</td></tr>\n";
  // A value of 0 means that the report has no resolution line. The row above then says "measured"
  // instead of "below Nyquist", and the Nyquist row says why it has no figure.
  const double nyquist = r.nyquist_frequency();
  // value_text returns markup, so only the frequency beside it is escaped; escaping the joined
  // text would show the tags on the page.
  out << "<tr><th class=\"text\">" << q << " at the highest patch "
      << (nyquist > 0 ? "below Nyquist" : "measured") << "</th><td>"
      << (k.has_top ? value_text("%.3f", k.top_value) + " at " + xml_escape(frequency_text(k.top_frequency, k))
                    : std::string("no patch measured"))
      << "</td></tr>\n";
  out << "<tr><th class=\"text\">Nyquist frequency</th><td>"
      << (nyquist > 0 ? xml_escape(frequency_text(nyquist, k))
                      : std::string("not in the report (no resolution line)"))
      << "</td></tr>\n</table>\n";
  // The camera remark appears only while cycles_per_pixel is 0, so a camera run whose resolution
  // is known does not carry it.
  out << "<p class=\"note\">Frequencies are image frequencies, interpolated linearly between the "
         "neighbouring patches"
      << (r.camera_scale > 0 && k.cycles_per_pixel == 0
              ? "; cycles per pixel and line widths per picture height need the run's resolution, "
                "which a camera report does not hold"
              : "")
      << (k.line_widths_per_height > 0 ? "; the picture height is the stored image's rows" : "")
      << ".</p></section>\n";
}

// The device MTF's cell: the estimate over its standard error (the pair on
// one line would make the table wider than a printed page), or a dash and
// why the fit gave none.
std::string device_cell(const PatchResult& p) {
  // A patch without an estimate shows the dash even if it has no note. A negative device_se means
  // that no standard error is known, and the estimate then stands alone.
  if (!p.has_device)
    return "&#8211;" + (p.device_note.empty() ? std::string()
                                             : " " + xml_escape(device_fit_short_reason(p.device_note)));
  if (p.device_se < 0) return value_text("%.4f", p.device);
  return value_text("%.4f", p.device) + "<br/><small>&#177;&#160;" + fmt("%.4f", p.device_se) + "</small>";
}

// An empty html does more than leave a blank: patch_cells drops a column whose cells are all
// empty. td writes html as it stands, so text from the report must be escaped before it gets here.
struct Cell {
  std::string css_class;  // "" for none
  std::string html;       // "" for an empty cell
};

// The share of the patch's measuring area at the ends of the gray range,
// marked where it makes the peak read low.
Cell clipped_cell(const PatchResult& p) {
  // A negative fraction means that clipping is unknown and gives an empty cell. A fraction of 0
  // still prints "0.0 %", which keeps the column on the page; 0.034 prints "3.4 %".
  if (p.clipped_fraction < 0) return {};
  const bool clipped = is_clipped(p.clipped_fraction);
  return {clipped ? "fail" : "", fmt("%.1f", 100 * p.clipped_fraction) + " %" + (clipped ? " clipped" : "")};
}

// One column of the per-frequency table: its heading and its cell in a
// patch's row. A patch beyond Nyquist has no measured values: one cell
// spans those columns and says so.
struct Column {
  // Ready HTML, as headings hold line breaks; text taken from the report must be escaped first.
  std::string heading;
  // False for the columns that are filled even for a patch beyond Nyquist: target frequency,
  // clipped pixels and device MTF.
  bool measured;
  std::function<Cell(const PatchResult&)> cell;
};

// Builds the columns in page order and leaves none out, even if it has nothing to show;
// patch_cells decides that from the cells. Each function turns one patch into one cell, using
// report-wide values worked out once here.
std::vector<Column> patch_columns(const Report& r) {
  const std::string q = r.bar_target ? "CTF" : "MTF";
  const ReportLimits limits = limits_for_report(r);
  const Verdict v = verdict_of(r);
  // Only a pass or fail verdict lets a patch be called "pass". Otherwise the Result cells stay
  // empty, except for a patch marked out of spec.
  const bool judged = v.state == Verdict::kPass || v.state == Verdict::kFail;
  const KeyFigures k = key_figures(r);
  // Without any estimate the device cells stay empty and the column disappears; otherwise it would
  // be a column of dashes.
  bool device = false;  // mtf-measure's own estimate, which a saved report does not hold
  for (const PatchResult& p : r.patches) device |= p.has_device;
  // These lambdas capture by value because they run after this function has returned, when
  // references to its locals would dangle. A missing curve, or one that has no limit at the
  // frequency, gives an empty cell. A failing patch has both of its limits marked, whichever one
  // it broke.
  const auto limit = [limits](const PatchResult& p, bool high) -> Cell {
    double low = 0, up = 0;
    if (!limits.curve || !limits.curve(p.image_frequency, &low, &up)) return {};
    return {p.out_of_spec ? "fail" : "", high ? fmt("%.2f", up) : f3(low)};
  };
  // An unknown scale gives empty cells in every row, which removes the column; the same holds for
  // the picture height below.
  const auto per_pixel = [k](const PatchResult& p) {
    return k.cycles_per_pixel > 0 ? Cell{"", f3(p.image_frequency * k.cycles_per_pixel)} : Cell{};
  };
  const auto per_height = [k](const PatchResult& p) {
    return k.line_widths_per_height > 0 ? Cell{"", fmt("%.0f", p.image_frequency * k.line_widths_per_height)}
                                        : Cell{};
  };
  // out_of_spec is tested before `judged`, so a patch marked as failing shows "fail" under any
  // verdict. For the rest, an empty lower-limit cell tells that the specification sets nothing at
  // this frequency, and "pass" would then claim a check that had no limit.
  const auto result = [judged, limit](const PatchResult& p) {
    if (p.out_of_spec) return Cell{"fail", "fail"};
    if (!judged) return Cell{};
    return limit(p, false).html.empty() ? Cell{"text", "no limit here"} : Cell{"pass", "pass"};
  };
  // mtf's star is kept as reported. The remark is added whether or not there is a star, since a
  // missing star tells no more than a present one where the modulation is gone.
  const auto aliasing = [](const PatchResult& p) {
    if (!modulation_gone(p)) return Cell{"", p.aliased ? "* aliased" : ""};
    return Cell{"", std::string(p.aliased ? "* aliased<br/>" : "") +
                        "<small>cannot be judged: no modulation left</small>"};
  };
  // Positions matter to the table code. The measured columns must stay side by side from index 1,
  // because one cell with a colspan stands for them in a row beyond Nyquist. Device MTF must stay
  // last, because patch_table looks at the last column to decide on its note.
  return {
      {"Target<br/>cy/mm", false, [](const PatchResult& p) { return Cell{"", f3(p.target_frequency)}; }},
      {xml_escape(r.frequency_label) + "<br/>cy/mm", true,
       [](const PatchResult& p) { return Cell{"", f3(p.image_frequency)}; }},
      {"cy/px", true, per_pixel},
      {"LW/PH", true, per_height},
      {"Target<br/>modulation", true, [](const PatchResult& p) { return Cell{"", f3(p.modulation)}; }},
      {"Peak<br/>" + q, true,
       [](const PatchResult& p) { return Cell{p.out_of_spec ? "fail" : "", value_text("%.3f", p.peak)}; }},
      {"Average<br/>" + q, true,
       [](const PatchResult& p) { return p.has_average ? Cell{"", value_text("%.3f", p.average)} : Cell{}; }},
      {"Std dev", true, [](const PatchResult& p) { return p.has_average ? Cell{"", f3(p.std_dev)} : Cell{}; }},
      {"Lower<br/>limit", true, [limit](const PatchResult& p) { return limit(p, false); }},
      {"Upper<br/>limit", true, [limit](const PatchResult& p) { return limit(p, true); }},
      {"Result", true, result},
      {"Aliasing", true, aliasing},
      {"Clipped<br/>pixels", false, clipped_cell},
      {"Device MTF<br/>(sine fit, not certified)", false,
       [device](const PatchResult& p) { return device ? Cell{"", device_cell(p)} : Cell{}; }},
  };
}

// A span of 0 or 1 writes no colspan. The cell's html goes out unescaped.
std::string td(const Cell& c, int span) {
  return "<td" + (span > 1 ? " colspan=\"" + std::to_string(span) + "\"" : std::string()) +
         (c.css_class.empty() ? "" : " class=\"" + c.css_class + "\"") + ">" + c.html + "</td>";
}

// The cells of every patch's row, and which columns have a value on this
// page: the table leaves out the others.
struct PatchCells {
  // rows[i][c] belongs to patch i and column c. Rows hold empty cells too, so these indices match
  // those of `columns` and `shown`.
  std::vector<std::vector<Cell>> rows;
  std::vector<bool> shown;
  int spanned = 0;  // shown columns of measured values
  // Set by a cell of any column that carries the note, the device estimate included.
  bool above_one = false;
};

// Fills the whole table before anything is written, because the heading row must already know
// which columns hold a value in some row.
PatchCells patch_cells(const Report& r, const std::vector<Column>& columns) {
  PatchCells t;
  t.shown.assign(columns.size(), false);
  for (const PatchResult& p : r.patches) {
    std::vector<Cell> row;
    for (const Column& c : columns) {
      // One cell is pushed per column, so row.size() is the index of the column being filled, and
      // a size of 1 means the first measured one. Later measured columns get an empty cell as a
      // placeholder.
      if (!p.beyond_nyquist || !c.measured) row.push_back(c.cell(p));
      else if (row.size() == 1)  // the first column of measured values holds the spanning cell
        row.push_back({"text", "sampled beyond the Nyquist frequency: not measured"});
      else row.push_back({});
      // The spanning text counts as a value, so column 1 is shown even when every patch lies
      // beyond Nyquist, and the text keeps a place to stand.
      t.shown[row.size() - 1] = t.shown[row.size() - 1] || !row.back().html.empty();
      t.above_one |= row.back().html.find("above-one") != std::string::npos;
    }
    t.rows.push_back(row);
  }
  // Counted only after all rows are in, as a later patch can still turn a column on. The bools add
  // up as 0 or 1.
  for (size_t c = 0; c < columns.size(); c++) t.spanned += t.shown[c] && columns[c].measured;
  return t;
}

// Writes the table from the finished cells, then only the footnotes that its contents call for.
void patch_table(const Report& r, std::ostream& out) {
  const std::vector<Column> columns = patch_columns(r);
  const PatchCells t = patch_cells(r, columns);
  out << "<section><h2>Per frequency</h2>\n<table class=\"patches\">\n<tr>";
  for (size_t c = 0; c < columns.size(); c++)
    if (t.shown[c]) out << "<th>" << columns[c].heading << "</th>";
  out << "</tr>\n";
  for (size_t i = 0; i < t.rows.size(); i++) {
    out << "<tr>";
    for (size_t c = 0; c < columns.size(); c++) {
      // In a row beyond Nyquist the measured columns are written once, at column 1, with t.spanned
      // as the colspan. With seven of them shown, that cell covers seven places, and the next cell
      // falls under the first shown column after them.
      const bool spanning = r.patches[i].beyond_nyquist && columns[c].measured;
      if (t.shown[c] && (!spanning || c == 1)) out << td(t.rows[i][c], spanning ? t.spanned : 1);
    }
    out << "</tr>\n";
  }
  out << "</table>\n";
  const ReportLimits limits = limits_for_report(r);
  if (limits.curve)
    out << "<p class=\"note\">Limits of the " << xml_escape(limits.label)
        << " specification at each image frequency.</p>\n";
  if (t.above_one)
    out << "<p class=\"note above-one\">Above 1: the scan shows more modulation than the target "
           "has. The device or its software sharpened the image, or the target's modulation is "
           "above what its data file states.</p>\n";
  // The last column is Device MTF; its note is left out together with the column.
  if (t.shown.back())
    out << "<p class=\"note\">Device MTF: a least-squares sine wave fitted to every pixel of the "
           "patch, with its standard error; it stands beside the certified peak MTF, is not judged "
           "against any limit, and is not part of mtf's report.</p>\n";
  out << "</section>\n";
}

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Encodes into a string sized once: the page's picture runs to megabytes, and
// appending a character at a time made this the largest cost of a batch's
// parent process.
std::string base64(const std::string& bytes) {
  // Four characters for each group of three bytes, the last group possibly short: 10 bytes give 16
  // characters. Filling with '=' first means that the padding is already in place and the code
  // below writes only the real digits.
  std::string out(4 * ((bytes.size() + 2) / 3), '=');
  char* o = &out[0];
  // Read as unsigned, since a negative char would spread its sign bits over the other bytes when
  // shifted and joined.
  const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap around for fewer than two bytes. Each
  // group of 24 bits is cut into four 6-bit indices: "Man" becomes "TWFu".
  for (; i + 2 < bytes.size(); i += 3, o += 4) {
    const unsigned v = b[i] << 16 | b[i + 1] << 8 | b[i + 2];
    o[0] = kBase64[v >> 18];
    o[1] = kBase64[(v >> 12) & 63];
    o[2] = kBase64[(v >> 6) & 63];
    o[3] = kBase64[v & 63];
  }
  // One or two bytes are left over. One byte sets two characters and keeps "==", so "M" becomes
  // "TQ=="; two bytes set three and keep a single '='.
  if (i < bytes.size()) {
    const bool two = i + 1 < bytes.size();
    const unsigned v = b[i] << 16 | (two ? b[i + 1] << 8 : 0);
    o[0] = kBase64[v >> 18];
    o[1] = kBase64[(v >> 12) & 63];
    if (two) o[2] = kBase64[(v >> 6) & 63];
  }
  return out;
}

// What each colour of the picture marks, under it.
std::string picture_key() {
  // Built from kDiagnosticMarks, so a mark added to that table appears in the key without a change
  // here.
  std::string key = "<ul class=\"key\">\n";
  for (const DiagnosticMark& m : kDiagnosticMarks) {
    // '#', six hex digits and the terminator fill the eight bytes, provided each component lies
    // within 0 to 255.
    char colour[8];
    snprintf(colour, sizeof colour, "#%02x%02x%02x", m.rgb[0], m.rgb[1], m.rgb[2]);
    key += std::string("<li><span class=\"swatch\" style=\"background:") + colour + "\"></span>" +
           xml_escape(m.meaning) + "</li>\n";
  }
  return key + "</ul>\n";
}

}  // namespace

// Shared with the batch index, which shows css_class and detail but not the heading. A report
// without a spec check gives an empty Banner, and callers must test for that.
Banner verdict_banner(const Report& r) {
  const Verdict v = verdict_of(r);
  // With list_cut set, the counts of failures are only lower bounds, and both are worded so.
  const std::string at_least = v.list_cut ? "at least " : "";
  Banner b;
  std::string heading;
  switch (v.state) {
    case Verdict::kNoCheck:
      return b;
    case Verdict::kNotChecked:
      b.css_class = "unchecked";
      heading = "NOT CHECKED";
      b.detail = r.spec + " chosen, but " + v.reason;
      break;
    case Verdict::kPass:
      b.css_class = "pass";
      heading = "PASS";
      b.detail = "all " + std::to_string(v.measured) + " measured patches within the " + class_name(r) + " limits";
      break;
    case Verdict::kFail:
      b.css_class = "fail";
      heading = "FAIL";
      // Three failures among 12 patches and one other problem read "3 of 12 measured patches
      // outside the ... limits, 1 other specification problem".
      b.detail = at_least + std::to_string(v.failing) + " of " + std::to_string(v.measured) +
                 " measured patches outside the " + class_name(r) + " limits";
      if (!v.others.empty())
        b.detail += ", " + at_least + std::to_string(v.others.size()) + " other specification problem" +
                    (v.others.size() == 1 ? "" : "s");
      break;
  }
  b.text = heading + ": " + b.detail;
  return b;
}

// mtf's lines mark a specification's range with the "**" of its footnote,
// which the banner does not carry.
static std::string without_footnote_marks(std::string line) {
  // Each pass erases two characters, so the loop ends; a single '*' is kept.
  for (size_t at; (at = line.find("**")) != std::string::npos;) line.erase(at, 2);
  return line;
}

// Writes the page straight to the stream, section by section. The banner, the warning and the tone
// curve are left out when there is nothing to say, while the picture and problem sections remain
// and put a sentence in place of their content.
void write_html_page(const Report& r, const PageExtras& extras, std::ostream& out) {
  const std::string q = r.bar_target ? "CTF" : "MTF";
  // Escaped once here for both the title and the heading.
  const std::string name = xml_escape(scan_file_name(r.image_file));
  out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n<title>" << q << " of "
      << name << "</title>\n<style>\n" << page_style() << "</style>\n</head>\n<body>\n";
  // Only XML escaping is applied, so the link must arrive already percent-encoded where it needs
  // that.
  if (!extras.index_link.empty())
    out << "<p class=\"note\"><a href=\"" << xml_escape(extras.index_link) << "\">All scans of this batch</a></p>\n";
  out << "<h1>" << q << " of " << name << "</h1>\n<p class=\"path\">" << xml_escape(scan_path(r.image_file))
      << "</p>\n";
  const Banner b = verdict_banner(r);
  // An empty css_class is how verdict_banner says that no check was asked for.
  if (!b.css_class.empty()) {
    out << "<div class=\"banner " << b.css_class << "\">" << xml_escape(b.text);
    // Looping over a member of the returned Verdict is sound because the loop's reference keeps
    // the whole temporary alive. Looping over the result of a function called on it would not have
    // that effect before C++23.
    for (const std::string& line : verdict_of(r).others)
      out << "<small>" << xml_escape(without_footnote_marks(line)) << "</small>";
    out << "</div>\n";
  }
  const std::string lossy = lossy_note(r);
  // The full stop is added here, so the note itself comes without one. The same note appears again
  // among the companion lines, there with the image's name.
  if (!lossy.empty()) out << "<p class=\"warning\">" << xml_escape(upper_first(lossy)) << ".</p>\n";
  facts(r, out);
  key_figure_section(r, out);
  out << "<section><h2>" << q << " against frequency</h2>\n";
  const ReportLimits limits = limits_for_report(r);
  write_svg_plot(r, limits.curve, limits.label, out);
  out << "</section>\n";
  patch_table(r, out);
  if (!r.densities.empty()) {
    out << "<section><h2>Tone curve</h2>\n";
    write_tone_plot(r, out);
    out << "<p class=\"note\">Measured gray of each density patch against its target reflectance; the "
           "curve is drawn through its values at the patches.</p></section>\n";
  }
  out << "<section><h2>Where it measured</h2>\n";
  // The picture is embedded as a data URI, so the page stays a single file that can be moved or
  // sent on its own. Without a picture, the caller's no_picture_why must hold the reason, as it is
  // all that the section then shows.
  if (!extras.diagnostic_png.empty())
    out << "<img class=\"diagnostic\" alt=\"diagnostic image: measuring areas and patch outlines on the scan\" "
           "src=\"data:image/png;base64,"
        << base64(extras.diagnostic_png) << "\"/>\n" << picture_key();
  else
    out << "<p class=\"note\">" << xml_escape(extras.no_picture_why) << "</p>\n";
  out << "</section>\n<section><h2>Problems</h2>\n";
  // This sentence speaks for mtf's own report only; companion lines may still follow it.
  if (r.problems.empty()) {
    out << "<p>No problems encountered.</p>\n";
  } else {
    out << "<ul class=\"problems mtf\">\n";
    for (const std::string& line : r.problems) out << "<li>" << xml_escape(line) << "</li>\n";
    out << "</ul>\n";
  }
  // Kept in a list of its own, so that a reader can tell these lines from those of mtf's report.
  const std::vector<std::string> more = companion_problems(r);
  if (!more.empty()) {
    out << "<p class=\"note\">Beside mtf's report:</p>\n<ul class=\"problems\">\n";
    for (const std::string& line : more) out << "<li>" << xml_escape(line) << "</li>\n";
    out << "</ul>\n";
  }
  out << "</section>\n</body>\n</html>\n";
}
