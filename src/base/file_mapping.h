// A whole file mapped read-only into memory, for readers that can use the
// file's bytes where they lie instead of copying them into fresh memory.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

struct FileMapping {
  const unsigned char* bytes = nullptr;
  size_t size = 0;
  // Holds the mapping; the bytes stay valid while any copy of it lives.
  std::shared_ptr<const void> keep;
};

// Maps the regular file at path whole. False with *why set to the system's
// reason, or to "empty" for a file of no bytes (which no mapping can hold).
// Reading the bytes is safe while the file keeps the size it had here: a
// page beyond the end of a file that another process truncates meanwhile
// ends the reader with SIGBUS.
bool map_file(const std::string& path, FileMapping* out, std::string* why);
