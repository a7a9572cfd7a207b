// The one part of mtf's output that changes from run to run: the local
// time at the head of each report header, "Www Mmm dd hh:mm:ss yyyy" just
// before the tab and the version.
#pragma once

#include <string>

// `text` with every such time replaced by "<date>".
std::string mask_dates(const std::string& text);
