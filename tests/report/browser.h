// Headless Chromium for the page tests: where it is, and the command line
// that opens one page in a fresh profile.
#pragma once

#include <string>
#include <vector>

// The Chromium on PATH, "" when there is none.
std::string find_chromium();

// Why a page test is skipped without Chromium.
std::string chromium_missing();

// Chromium headless in the profile folder `profile` with a window of
// width x height CSS pixels, before its mode (--screenshot=, --dump-dom) and
// the page's URL; the sandbox is left off only where Chromium refuses it,
// as root.
std::vector<std::string> chromium_command(const std::string& chromium, const std::string& profile,
                                          int width, int height);
