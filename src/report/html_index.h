// The batch page DIR/index.html: one row per scan with its verdict and key
// figures, linking its page; scans that could not be measured are listed
// with their reason.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "report/report_model.h"

struct IndexEntry {
  std::string image;    // the scan as given
  const Report* report = nullptr;  // null when it could not be measured
  std::string page;     // file name of its page (relative to the index), "" for none
  std::string failure;  // why it could not be measured
};

void write_html_index(const std::string& title, const std::vector<IndexEntry>& entries,
                      std::ostream& out);
