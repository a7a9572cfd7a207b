// Inputs are read from regular files and folders only: opening a FIFO waits
// for a writer that may never come, and a device or socket may never end, so
// a reader asks before it opens.
#pragma once

#include <string>

// True when path (links followed) names a FIFO, a socket or a device. False
// for a regular file, a folder, or a path that cannot be examined, whose own
// open then says what is wrong with it. Asking never waits.
bool special_file(const std::string& path);

// The reason a program that words its open failures as the system does
// gives for such a path.
extern const char kNotRegularFile[];  // "Not a regular file"
