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

  // Whether every byte read so far was the file's own: false once the file
  // has been cut shorter than it was mapped, with *first set to the offset
  // from which bytes were lost (the new end, or the first page read beyond
  // it when the file has grown again). A read beyond the new end finds
  // zeros instead of ending the process with SIGBUS.
  bool whole(size_t* first) const;
};

// Maps the regular file at path whole. False with *why set to the system's
// reason, or to "empty" for a file of no bytes (which no mapping can hold).
bool map_file(const std::string& path, FileMapping* out, std::string* why);
