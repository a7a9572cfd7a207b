/*
 * Writes the index of a batch to a stream: a headline counting the verdicts, then one table row
 * per entry in the order given. An entry with a null report becomes an error row with its failure
 * text; for the others verdict_banner, verdict_of and key_figures supply the cells. Names and
 * reasons pass through xml_escape, links through link_path.
 */
#include "report/html_index.h"

#include <cctype>
#include <cstdio>
#include <map>

#include "report/html_page.h"
#include "report/report_verdict.h"
#include "report/svg_chart.h"

// A file name as a link's path: every byte but the unreserved ones
// percent-encoded, so that a '#', '?', '%' or space in a scan's name still
// leads to its page.
static std::string link_path(const std::string& name) {
  // A '/' is encoded too, so the name must be a single file name: "a b#1.html" becomes
  // "a%20b%231.html".
  std::string out;
  for (const char c : name) {
    // The cast matters: isalnum is undefined for a negative char, which a byte above 127 may be.
    if (isalnum((unsigned char)c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      // A percent sign, two hex digits and the terminator fill the four bytes exactly.
      char buf[4];
      snprintf(buf, sizeof buf, "%%%02X", (unsigned char)c);
      out += buf;
    }
  }
  return out;
}

// Returns finished HTML, with the less-than sign already an entity, so the result must not be
// escaped again.
static std::string figure(const Crossing& c) {
  char buf[48];
  switch (c.state) {
    case Crossing::kNotReached: return "not reached";
    case Crossing::kBelowFirst: snprintf(buf, sizeof buf, "&lt; %.2f", c.frequency); return buf;
    case Crossing::kAt: snprintf(buf, sizeof buf, "%.2f", c.frequency); return buf;
  }
  return "";
}

void write_html_index(const std::string& title, const std::vector<IndexEntry>& entries,
                      std::ostream& out) {
  out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n<title>"
      << xml_escape(title) << "</title>\n<style>\n" << page_style() << "</style>\n</head>\n<body>\n"
      << "<h1>" << xml_escape(title) << "</h1>\n";
  // The headline counts every verdict, in the words of the other outputs.
  const Verdict::State states[] = {Verdict::kPass, Verdict::kFail, Verdict::kNotChecked, Verdict::kNoCheck};
  // Keyed by the printed word; looking up a verdict that no scan had yields 0, so the headline
  // still names it.
  std::map<std::string, size_t> count;
  for (const IndexEntry& e : entries)
    count[e.report ? verdict_word(verdict_of(*e.report).state) : kErrorVerdict]++;
  out << "<p>" << entries.size() << " scans:";
  for (const Verdict::State s : states) out << " " << count[verdict_word(s)] << " " << verdict_word(s) << ",";
  out << " " << count[kErrorVerdict] << " " << kErrorVerdict << ".</p>\n";
  out << "<table>\n<tr><th class=\"text\">Scan</th><th class=\"text\">Verdict</th><th>50 %<br/>cy/mm</th>"
      << "<th>10 %<br/>cy/mm</th><th>At highest patch<br/>below Nyquist</th><th class=\"text\">Spec</th></tr>\n";
  for (const IndexEntry& e : entries) {
    const std::string name = e.page.empty()
                                 ? xml_escape(e.image)
                                 : "<a href=\"" + link_path(e.page) + "\">" + xml_escape(e.image) + "</a>";
    // The failure cell spans the five columns after the name, so its colspan must follow any
    // change to the heading row.
    if (!e.report) {
      out << "<tr><td class=\"text\">" << name << "</td><td class=\"text error\" colspan=\"5\"><b>"
          << kErrorVerdict << "</b>: not measured: " << xml_escape(e.failure) << "</td></tr>\n";
      continue;
    }
    const Report& r = *e.report;
    const Banner b = verdict_banner(r);
    const KeyFigures k = key_figures(r);
    // Unchecked scans and those without a spec check share the plain class and get no colour.
    const char* cell = b.css_class == "fail"   ? "text verdict fail"
                       : b.css_class == "pass" ? "text verdict pass"
                                               : "text verdict";
    // Stays empty, and so leaves the cell blank, when key_figures found no such patch.
    char top[64] = "";
    if (k.has_top) snprintf(top, sizeof top, "%.3f at %.2f", k.top_value, k.top_frequency);
    out << "<tr><td class=\"text\">" << name << "</td><td class=\"" << cell << "\">"
        << "<b>" << verdict_word(verdict_of(r).state) << "</b>: "
        << (b.detail.empty() ? "no spec check" : xml_escape(b.detail)) << "</td><td>" << figure(k.mtf50)
        << "</td><td>" << figure(k.mtf10) << "</td><td>" << top << "</td><td class=\"text\">"
        << xml_escape(r.spec.empty() ? "none" : r.spec) << "</td></tr>\n";
  }
  out << "</table>\n<p class=\"note\">Frequencies are image frequencies in cycles/mm where the peak "
         "MTF (CTF) falls to 0.5 and 0.1, interpolated linearly between patches.</p>\n</body>\n</html>\n";
}
