// The report page of one measured scan: a self-contained HTML file (styles,
// plots and picture inline; no scripts) that reads on screen and prints on
// A4: header facts, verdict, key figures, MTF plot and table, tone curve,
// the diagnostic picture of where it measured, and the problem list.
#pragma once

#include <ostream>
#include <string>

#include "report/report_model.h"

// Colours of the verdict banner, of failing cells and of the batch index's
// passing and not-measured rows, which the pages' tests look for.
extern const char kBannerPassColour[];
extern const char kBannerFailColour[];
extern const char kBannerUncheckedColour[];
extern const char kFailCellColour[];
extern const char kPassCellColour[];
extern const char kErrorCellColour[];

struct PageExtras {
  std::string diagnostic_png;  // PNG file of the diagnostic picture, "" when there is none
  std::string no_picture_why;  // shown in its place when there is none
  std::string index_link;      // relative link to the batch index, "" for none
};

void write_html_page(const Report& report, const PageExtras& extras, std::ostream& out);

// Style sheet shared by the page and the batch index.
std::string page_style();

// The verdict banner's text and CSS class ("pass", "fail", "unchecked"); an
// empty class when no specification check was applied. The text is a
// heading ("PASS", "FAIL", "NOT CHECKED"), a colon and the detail.
struct Banner {
  std::string css_class, text;
  std::string detail;  // the text after the heading
};
Banner verdict_banner(const Report& report);
