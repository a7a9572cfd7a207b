// The report pages laid out by headless Chromium, their layout boxes read
// back and compared: a script added to a copy of each page writes the boxes
// and texts of the elements asked for into the page, which Chromium dumps.
// Pages of every kind (scanner, camera, bar; with and without a spec; from
// mtf-measure and from mtf-report), each in a 1000 px wide window and as
// printed on A4 (the print styles applied, 186 mm of text width), checked
// for every fault a page of its kind could show.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <future>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "browser.h"
#include "image/diagnostic_image.h"
#include "page_support.h"
#include "support/harness.h"

namespace {

const int kScreenWidth = 1000;
const int kPrintWidth = 703;  // 210 mm less two 12 mm margins, at 96 CSS px per inch

struct Box {
  double left = 0, top = 0, right = 0, bottom = 0;
  std::string background;  // computed background colour, "rgb(r, g, b)"
  std::string text;        // whitespace collapsed; a table row's cells joined by " | "
};

bool overlap(const Box& a, const Box& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The boxes of one page as laid out, by the selector that found them.
struct Layout {
  std::string title;
  Box column;  // the body's content box
  Box widest;  // the element reaching furthest right; its text is its tag and class
  std::map<std::string, std::vector<Box>> found;
  const std::vector<Box>& all(const std::string& selector) const {
    static const std::vector<Box> none;
    const auto it = found.find(selector);
    return it == found.end() ? none : it->second;
  }
};

const char* const kSelectors[] = {"h1", "p.path", ".banner", "ul.problems.mtf li", "#plot-area",
                                  "#legend", "img.diagnostic", "ul.key li", "ul.key .swatch",
                                  "table.patches th", "table.patches tr", "p.note.above-one"};

std::string measuring_script() {
  std::string list;
  for (const char* s : kSelectors) list += std::string(list.empty() ? "" : ",") + "'" + s + "'";
  return "<script>(function(){\n"
         "const out=[], clean=t=>t.replace(/\\s+/g,' ').trim();\n"
         "const line=(name,e,text)=>{const b=e.getBoundingClientRect();out.push([name,b.left+scrollX,"
         "b.top+scrollY,b.right+scrollX,b.bottom+scrollY,getComputedStyle(e).backgroundColor,text]"
         ".join('\\t'));};\n"
         "const body=document.body, cs=getComputedStyle(body), r=body.getBoundingClientRect();\n"
         "out.push(['column',r.left+parseFloat(cs.paddingLeft),0,r.right-parseFloat(cs.paddingRight),"
         "0,'',''].join('\\t'));\n"
         "let widest=body.firstElementChild;\n"
         "for(const e of body.querySelectorAll('*'))if(e.getBoundingClientRect().right>"
         "widest.getBoundingClientRect().right)widest=e;\n"
         "line('widest',widest,widest.tagName+'.'+widest.getAttribute('class'));\n"
         "out.push(['title',0,0,0,0,'',document.title].join('\\t'));\n"
         "for(const s of [" + list + "])for(const e of document.querySelectorAll(s))\n"
         "line(s,e,e.cells?Array.from(e.cells).map(c=>clean(c.textContent)).join(' | '):"
         "clean(e.textContent));\n"
         "const pre=document.createElement('pre');pre.id='layout-boxes';pre.textContent=out.join('\\n');"
         "body.appendChild(pre);})();</script>\n";
}

std::string unescape_html(std::string s) {
  const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&nbsp;", " "}, {"&amp;", "&"}};
  for (const auto& e : entities)
    for (size_t at; (at = s.find(e.first)) != std::string::npos;) s.replace(at, strlen(e.first), e.second);
  return s;
}

Layout parse_layout(const std::string& dom) {
  Layout l;
  const std::string open = "<pre id=\"layout-boxes\">";
  const size_t from = dom.find(open);
  if (from == std::string::npos) return l;
  std::istringstream lines(unescape_html(dom.substr(from + open.size(), dom.find("</pre>", from) - from - open.size())));
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string x; std::getline(fields, x, '\t');) f.push_back(x);
    if (f.size() < 6) continue;
    Box b{atof(f[1].c_str()), atof(f[2].c_str()), atof(f[3].c_str()), atof(f[4].c_str()), f[5],
          f.size() > 6 ? f[6] : ""};
    if (f[0] == "column") l.column = b;
    else if (f[0] == "widest") l.widest = b;
    else if (f[0] == "title") l.title = b.text;
    else l.found[f[0]].push_back(b);
  }
  return l;
}

// Lays out `page` (under dir) at `width`, on screen or with the print styles
// applied; a layout without boxes, with Chromium's messages in *log, when
// it fails. Each call works in a folder of its own, so calls may run at once.
Layout lay_out(const ScratchDir& dir, const std::string& chromium, const std::string& page, bool print,
               std::string* log) {
  const std::string name = page.substr(0, page.find('.')) + (print ? "-print" : "-screen");
  std::string html = dir.read(page);
  if (print)
    for (size_t at; (at = html.find("@media print")) != std::string::npos;) html.replace(at, 12, "@media all");
  html.insert(html.rfind("</body>"), measuring_script());
  const std::string copy = name + "-measured.html";
  dir.write(copy, html);
  const std::string work = dir.file("run-" + name);
  EXPECT_EQ(system(("mkdir -p '" + work + "'").c_str()), 0);
  std::vector<std::string> args =
      chromium_command(chromium, work + "/profile", print ? kPrintWidth : kScreenWidth, 1400);
  args.push_back("--dump-dom");
  args.push_back("file://" + dir.file(copy));
  const RunResult run = run_program_in(work, "/usr/bin/env", args, "", 120);
  *log = run.err;
  return parse_layout(run.out);
}

// The cells of a row between its " | " separators.
std::vector<std::string> cells(const std::string& row) {
  std::vector<std::string> out;
  for (size_t from = 0;;) {
    const size_t bar = row.find(" | ", from);
    out.push_back(row.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
    if (bar == std::string::npos) return out;
    from = bar + 3;
  }
}

// Nothing on the page reaches past its text column: not the per-frequency
// table with every column a page can have, not a long path.
void expect_inside_the_column(const Layout& l) {
  ASSERT_FALSE(l.all("table.patches tr").empty());
  EXPECT_LE(l.widest.right, l.column.right + 0.5) << l.widest.text << " runs past the column";
  EXPECT_GE(l.widest.right, l.column.right - 0.5) << "the column is filled";
}

// Each chart's legend lies outside the plotting areas, where it covers no
// curve.
void expect_legends_outside_the_plots(const Layout& l) {
  ASSERT_FALSE(l.all("#plot-area").empty());
  ASSERT_EQ(l.all("#legend").size(), l.all("#plot-area").size());
  for (const Box& legend : l.all("#legend"))
    for (const Box& plot : l.all("#plot-area")) EXPECT_FALSE(overlap(legend, plot));
}

// A column the page shows has a value in some row.
void expect_no_empty_column(const Layout& l) {
  const std::vector<Box>& heads = l.all("table.patches th");
  std::vector<bool> filled(heads.size(), false);
  const std::vector<Box>& rows = l.all("table.patches tr");
  for (size_t r = 1; r < rows.size(); r++) {  // after the heading
    const std::vector<std::string> c = cells(rows[r].text);
    if (c.size() != heads.size()) continue;  // a row spanning columns
    for (size_t i = 0; i < c.size(); i++) filled[i] = filled[i] || !c[i].empty();
  }
  for (size_t i = 0; i < heads.size(); i++) EXPECT_TRUE(filled[i]) << "empty column " << heads[i].text;
}

// Under the picture of where it measured, a key gives each mark's colour as
// the picture has it, and what it marks.
void expect_a_key_under_the_picture(const Layout& l, const std::string& page) {
  ASSERT_EQ(l.all("img.diagnostic").size(), 1u);
  const Box& picture = l.all("img.diagnostic")[0];
  const std::vector<Box>& items = l.all("ul.key li");
  const std::vector<Box>& swatches = l.all("ul.key .swatch");
  ASSERT_EQ(items.size(), 3u);
  ASSERT_EQ(swatches.size(), 3u);
  const RgbImage png = decode_png(embedded_png(page));
  for (int m = 0; m < 3; m++) {
    const unsigned char* c = kDiagnosticMarks[m].rgb;
    EXPECT_GE(items[m].top, picture.bottom);
    EXPECT_EQ(swatches[m].background,
              "rgb(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ")");
    EXPECT_NE(items[m].text.find(kDiagnosticMarks[m].meaning), std::string::npos);
    // The picture holds the areas' and outlines' colours; the first rows
    // and the corners, a pixel wide, may vanish where the scan is shrunk.
    size_t n = 0;
    for (size_t i = 0; i + 2 < png.rgb.size(); i += 3)
      n += png.rgb[i] == c[0] && png.rgb[i + 1] == c[1] && png.rgb[i + 2] == c[2];
    if (m < 2) {
      EXPECT_GT(n, 50u) << kDiagnosticMarks[m].meaning;
    }
  }
}

// The heading and the window's title name the scan's file; the full path,
// in its shortest form, is the line under it.
void expect_the_file_name_as_title(const Layout& l, const std::string& heading, const std::string& path) {
  ASSERT_EQ(l.all("h1").size(), 1u);
  ASSERT_EQ(l.all("p.path").size(), 1u);
  EXPECT_EQ(l.title, heading);
  EXPECT_EQ(l.all("h1")[0].text, heading);
  EXPECT_EQ(l.all("p.path")[0].text, path);
  EXPECT_GE(l.all("p.path")[0].top, l.all("h1")[0].bottom);
}

// One bullet per problem: mtf's three-line caution of a scan skewed beyond 5
// degrees is one.
void expect_one_bullet_per_problem(const Layout& l, bool caution) {
  int cautions = 0;
  for (const Box& li : l.all("ul.problems.mtf li")) {
    SCOPED_TRACE(li.text);
    EXPECT_TRUE(isupper((unsigned char)li.text[0]) || li.text[0] == '*' || li.text.rfind("caution:", 0) == 0)
        << "a bullet that goes on the one above it";
    if (li.text.rfind("caution:", 0) != 0) continue;
    cautions++;
    EXPECT_NE(li.text.find("(row averaging noise reduction"), std::string::npos);
    EXPECT_NE(li.text.find("because skew angle > 5 degrees)"), std::string::npos);
  }
  EXPECT_EQ(cautions, caution ? 1 : 0);
}

// A peak, average or device MTF above 1 says so in its cell, and a note
// under the table says what makes it so; a page without one has no note.
void expect_values_above_one_noted(const Layout& l, bool sharpened) {
  const std::vector<Box>& heads = l.all("table.patches th");
  const std::vector<Box>& rows = l.all("table.patches tr");
  int above = 0;
  for (size_t r = 1; r < rows.size(); r++) {
    const std::vector<std::string> c = cells(rows[r].text);
    if (c.size() != heads.size()) continue;
    for (size_t i = 0; i < c.size(); i++) {
      const std::string& h = heads[i].text;
      if (h.rfind("Peak", 0) != 0 && h.rfind("Average", 0) != 0 && h.rfind("Device", 0) != 0) continue;
      if (atof(c[i].c_str()) <= 1) continue;
      above++;
      EXPECT_NE(c[i].find("above 1"), std::string::npos) << h << ": " << c[i];
    }
  }
  EXPECT_EQ(above > 0, sharpened) << above << " values above 1";
  ASSERT_EQ(l.all("p.note.above-one").size(), sharpened ? 1u : 0u);
  if (sharpened) {
    EXPECT_NE(l.all("p.note.above-one")[0].text.find("sharpened"), std::string::npos);
  }
}

// The banner gives each specification problem without the "**" of mtf's
// footnote.
void expect_no_footnote_marks_in_the_banner(const Layout& l, const char* problem) {
  ASSERT_EQ(l.all(".banner").size(), 1u);
  const std::string& banner = l.all(".banner")[0].text;
  EXPECT_NE(banner.find(problem), std::string::npos) << banner;
  EXPECT_EQ(banner.find('*'), std::string::npos) << banner;
}

// One page kind: the scan rendered, measured and its page laid out.
struct Kind {
  const char* name;
  std::vector<std::string> target;   // mtf-target options
  const char* file;                  // the scan's file name
  std::vector<std::string> measure;  // mtf-measure options before the scan
  const char* given;                 // the scan's path as mtf-measure is given it
  const char* heading;               // the page's heading and title
  const char* path;                  // the line under it
  bool saved = false;                // the page of mtf-report from the saved report
  bool caution = false;              // mtf's caution of a skew above 5 degrees
  bool sharpened = false;            // values above 1
  const char* spec_problem = nullptr;  // a specification problem the banner names
};

const Kind kKinds[] = {
    {"scanner_piv", {}, "sample.tif", {"--spec", "piv"}, "in/sample.tif", "MTF of sample.tif", "in/sample.tif"},
    {"scanner_failing", {"--blur", "0.05"}, "blurred.tif", {"--spec", "piv"}, "in/blurred.tif",
     "MTF of blurred.tif", "in/blurred.tif"},
    {"scanner_600ppi_piv", {"--ppi", "600"}, "p600.tif", {"--spec", "piv"}, "in/p600.tif", "MTF of p600.tif",
     "in/p600.tif"},
    {"resolution_off_the_range", {"--ppi", "480"}, "low.tif", {"--spec", "piv"}, "in/low.tif",
     "MTF of low.tif", "in/low.tif", false, false, false, "Resolution outside the 490-510 ppi spec range"},
    {"bar_piv", {"--kind", "bar"}, "bar.tif", {"--spec", "piv"}, "in/bar.tif", "CTF of bar.tif", "in/bar.tif"},
    {"sharpened_piv", {"--sharpen", "0.3"}, "sharp.tif", {"--spec", "piv"}, "in/sharp.tif", "MTF of sharp.tif",
     "in/sharp.tif", false, false, true},
    {"scanner_no_spec_path_back", {"--ppi", "520,500"}, "plain.tif", {}, "in/../in/plain.tif",
     "MTF of plain.tif", "in/plain.tif"},
    {"skewed_6_degrees", {"--skew", "6"}, "skewed.tif", {}, "in/skewed.tif", "MTF of skewed.tif",
     "in/skewed.tif", false, true},
    {"camera_png", {"--format", "png", "--tone", "srgb"}, "camera.png", {"--camera", "4"}, "in/camera.png",
     "MTF of camera.png", "in/camera.png"},
    {"camera_jpeg_sharpened_averaged", {"--format", "jpeg", "--tone", "srgb", "--sharpen", "0.3"}, "cam.jpg",
     {"--camera", "4", "--average"}, "in/cam.jpg", "MTF of cam.jpg", "in/cam.jpg", false, false, true},
    {"saved_report_piv", {}, "saved.tif", {"--spec", "piv"}, "in/saved.tif", "MTF of saved.tif",
     "in/saved.tif", true},
};

void PrintTo(const Kind& k, std::ostream* out) { *out << k.name; }

class PageLayout : public ::testing::TestWithParam<Kind> {};

TEST_P(PageLayout, ShowsNoFaultOnScreenOrInPrint) {
  const std::string chromium = find_chromium();
  if (chromium.empty()) GTEST_SKIP() << chromium_missing();
  const Kind& k = GetParam();
  ScratchDir dir;
  ASSERT_EQ(system(("mkdir -p '" + dir.file("in") + "'").c_str()), 0);
  std::vector<std::string> gen = {"-o", "in/" + std::string(k.file).substr(0, std::string(k.file).find('.'))};
  gen.insert(gen.end(), k.target.begin(), k.target.end());
  const RunResult g = run_program_in(dir.path(), MTF_TARGET_BINARY, gen, "");
  ASSERT_EQ(g.status, 0) << g.err;
  std::vector<std::string> args = k.measure;
  for (const char* a : {"--out", "pages", k.given}) args.push_back(a);
  const RunResult run = run_program_in(dir.path(), MTF_MEASURE_BINARY, args, "", 300);
  ASSERT_LE(run.status, 1) << run.err;
  std::string page = "pages/" + std::string(k.file).substr(0, std::string(k.file).find('.')) + ".html";
  if (k.saved) {
    const std::string report = page.substr(0, page.size() - 5) + ".report.txt";
    const RunResult conv = run_program_in(dir.path(), MTF_REPORT_BINARY, {"--html", "--out", "saved", report}, "");
    ASSERT_EQ(conv.status, 0) << conv.err;
    page = "saved" + page.substr(5);
  }
  std::future<Layout> printed = std::async(std::launch::async, [&] {
    std::string log;
    Layout l = lay_out(dir, chromium, page, true, &log);
    EXPECT_GT(l.column.right, 0) << "in print: " << log;
    return l;
  });
  std::string log;
  const Layout screen = lay_out(dir, chromium, page, false, &log);
  ASSERT_GT(screen.column.right, 0) << log;
  const Layout print = printed.get();
  for (const Layout* l : {&screen, &print}) {
    SCOPED_TRACE(l == &screen ? "on screen" : "printed");
    expect_inside_the_column(*l);
    expect_legends_outside_the_plots(*l);
  }
  expect_no_empty_column(screen);
  if (!k.saved) expect_a_key_under_the_picture(screen, dir.read(page));
  expect_the_file_name_as_title(screen, k.heading, k.path);
  expect_one_bullet_per_problem(screen, k.caution);
  expect_values_above_one_noted(screen, k.sharpened);
  if (k.spec_problem) expect_no_footnote_marks_in_the_banner(screen, k.spec_problem);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, PageLayout, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& i) { return std::string(i.param.name); });

}  // namespace
