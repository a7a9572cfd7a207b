/*
 * Asks the shell which Chromium is installed and builds the argument list that runs it. The name
 * found, not a path, goes first in that list, so the caller must run it through something that
 * searches PATH.
 */
#include "browser.h"

#include <unistd.h>

#include <cstdlib>

std::string find_chromium() {
  for (const char* name : {"chromium", "chromium-browser"}) {
    const std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    // The shell exits with 0 when it finds the name, so the first of the two installed wins.
    if (system(cmd.c_str()) == 0) return name;
  }
  return "";
}

std::string chromium_missing() {
  return "Chromium is not installed (Debian package chromium, installed by "
         "scripts/install_deps.sh): the report page is not rendered";
}

std::vector<std::string> chromium_command(const std::string& chromium, const std::string& profile,
                                          int width, int height) {
  std::vector<std::string> args = {chromium,
                                   "--headless",
                                   "--disable-gpu",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--hide-scrollbars",
                                   "--user-data-dir=" + profile,
                                   "--window-size=" + std::to_string(width) + "," + std::to_string(height)};
  // Index 1 keeps the program name first, as the caller's launcher expects.
  if (geteuid() == 0) args.insert(args.begin() + 1, "--no-sandbox");
  return args;
}
