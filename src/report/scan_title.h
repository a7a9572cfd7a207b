// What a page or chart calls the scan it shows: the file name, and the path
// as the report gives it, in its shortest lexical form.
#pragma once

#include <string>

// The last component of the path ("" for "").
std::string scan_file_name(const std::string& path);

// The path without "." components, "dir/.." pairs or repeated slashes,
// worked out on the text alone (no link is followed).
std::string scan_path(const std::string& path);
