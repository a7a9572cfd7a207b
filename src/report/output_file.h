// Writing an output file whole or not at all: the text goes to a fresh
// temporary file in the same folder, which is renamed over the name only
// once every byte is written and the file closed. A reader never sees a cut
// file, a full disk leaves the name as it was, and a link already standing
// at the name is replaced, never written through.
#pragma once

#include <functional>
#include <ostream>
#include <string>

// Writes what `writer` puts out to `path`. Returns "" when the file is in
// place, else the reason (the system's error text); nothing is left behind
// unless the process is killed while it writes.
std::string write_output_file(const std::string& path,
                              const std::function<void(std::ostream&)>& writer);

// Whether `name`, an entry of a folder, is a temporary file that process
// `pid` made there while writing an output: what a process killed while it
// wrote leaves.
bool part_file_of(const std::string& name, long pid);
